#pragma once

// Runs the regular-expression object through the object layer, in UTF-16,
// and collects what it answers. For the object's tests.

#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_object.h"

namespace com::testing {

struct Options {
    bool ignore_case = false;
    bool multiline = false;
    bool global = false;
};

struct FoundMatch {
    int first_index = 0;
    std::u16string value;
    std::vector<std::optional<std::u16string>> submatches; // nothing: the group took no part

    bool operator==(FoundMatch const&) const = default;
};

// A new "VBScript.RegExp" with the pattern and options written.
Ref<Object> make_reg_exp(std::u16string const& pattern, Options options);

// Execute's matches; nothing when Execute fails.
std::optional<std::vector<FoundMatch>> execute(std::u16string const& pattern, Options options,
    std::u16string const& subject);

// Replace's result; nothing when Replace fails.
std::optional<std::u16string> replace(std::u16string const& pattern, Options options, std::u16string const& subject,
    std::u16string const& replacement);

// Readable forms for failure messages.
std::string readable(std::u16string const& text);
std::string readable(std::optional<std::vector<FoundMatch>> const& matches);

}
