#pragma once

// A command line as main receives it, for what takes argc and argv in a test
// or a benchmark (a QCoreApplication, start_runtime, exec).

#include <string>
#include <vector>

namespace test_support {

// The texts of `arguments` (the program's name first) and the array of
// pointers to them, ended by a null pointer; an environment (envp, texts
// "NAME=value") has the same form. What count() and values() hand
// out points into the object: keep it as long as they are used (a
// QCoreApplication and the runtime keep them for the whole run). Neither
// copied nor moved, since that would leave those pointers behind.
class ProgramArguments {
public:
    explicit ProgramArguments(std::vector<std::string> arguments)
        : m_texts(std::move(arguments))
        , m_count(static_cast<int>(m_texts.size()))
    {
        for (std::string& text : m_texts)
            m_values.push_back(text.data());
        m_values.push_back(nullptr);
    }
    ProgramArguments(ProgramArguments const&) = delete;
    ProgramArguments& operator=(ProgramArguments const&) = delete;

    int& count() { return m_count; }
    char** values() { return m_values.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_values;
    int m_count;
};

}
