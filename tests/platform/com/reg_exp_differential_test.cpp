// The regular-expression object against Node.js's RegExp, which implements
// the same pattern language: for each pattern, flags and subject of a table,
// both must agree on whether the pattern is valid, on every match (position,
// text, groups, a group that took no part included) and on the result of a
// replacement. Skipped where node is not installed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "reg_exp_runner.h"

using namespace com::testing;

namespace {

struct Case {
    std::u16string pattern;
    char const* flags; // of "g", "i", "m"
    std::u16string subject;
    std::u16string replacement = u"<$&>";
};

Case const k_cases[] = {
    // The playlist reply's pattern, and braces that start no quantifier.
    { u"{([^{}]*)}", "gm", u"x{url:a.mp3,sid:1}y{title:中文}{}z{open", u"[$1]" },
    { u"{([^{}]*)}", "gm", u"{a{b}c}" },
    { u"a{", "", u"a{b" },
    { u"x{,3}", "g", u"xx{,3}" },
    { u"a{1,2", "", u"a{1,2}" },
    { u"]}", "g", u"a]}b]}" },
    // Quantifiers and the order of alternatives.
    { u"a{2,3}", "g", u"aaaaaaa" },
    { u"a{2,}?", "g", u"aaaaa" },
    { u"(a+?)(b*)", "g", u"aabbab" },
    { u"a??b", "", u"aab" },
    { u"a|ab", "g", u"abc" },
    { u"(a|ab)(c|bcd)(d*)", "", u"abcd" },
    { u"(z)((a+)?(b+)?(c))", "", u"zaacbbbcac" },
    // Line terminators: LF, CR, LS and PS, but not NEL.
    { u".+", "g", u"ab\ncd\r\nef\u2028gh\u2029ij\u0085kl" },
    { u"^\\w+$", "", u"abc\n" },
    { u"^a", "g", u"aaa" },
    { u"^\\w+$", "gm", u"one\ntwo\r\nthree\u2028four\u2029five" },
    { u"^", "gm", u"a\r\nb\rc\n", u"#" },
    { u"$", "gm", u"a\r\nb\n", u"#" },
    { u"a$|b$", "g", u"ab\nab" },
    // Classes of characters, ASCII for \d and \w, Unicode spaces for \s.
    { u"\\s+", "g", u"a\t\v\f b\u00A0c\u3000d\u2003e\u0085f\u180Eg\u2028h", u"_" },
    { u"\\S+", "g", u"a\u00A0bc\u3000d" },
    { u"\\w+", "g", u"h\u00E9llo w\u00F6rld_1 \u0663" },
    { u"\\d+", "g", u"12\u0663\u06645" },
    { u"\\D+", "g", u"12\u0663\u06645" },
    { u"\\b\\w", "g", u"\u00E9t\u00E9 a-b" },
    { u"\\B.", "g", u"ab c" },
    { u"[\\d-z]+", "g", u"-z5a" },
    { u"[a-\\d]+", "g", u"a-5b" },
    { u"[\\s\\d]+", "g", u"a1 \u30002b" },
    { u"[^\\s\\d]+", "g", u"a1 \u30002b" },
    { u"[\\S]+", "g", u"a \u3000b" },
    { u"[\\W\\d]+", "g", u"ab!1c" },
    { u"[-a]+", "g", u"b-a-" },
    { u"[a-]+", "g", u"b-a-" },
    { u"[]a", "g", u"a]a" },
    { u"[^]", "g", u"a\nb" },
    { u"[\\]\\\\]+", "g", u"a]\\b" },
    // Without case: Unicode's upper case, never from outside ASCII into it.
    { u"stra\u00DFe", "gi", u"STRASSE stra\u00DFe STRA\u00DFE" },
    { u"[a-z]+", "gi", u"ABC\u017F\u212Ak" },
    { u"\u03C3", "gi", u"\u03A3\u03C3\u03C2s" },
    { u"[^\u00E9]", "gi", u"\u00C9\u00E9X" },
    { u"\\u00e9", "i", u"\u00C9" },
    { u"[\u03B1-\u03C9]+", "gi", u"\u0391\u0392\u0393x" },
    { u"(a)\\1", "gi", u"aA Aa" },
    { u"\u0131", "gi", u"iI\u0131\u0130" },
    { u"k", "gi", u"kK\u212A" },
    { u"[\u0100-\u017F]+", "gi", u"\u0100\u0101sS\u017F" },
    // Back-references, and escapes of numbers beyond the groups.
    { u"(a)\\1", "", u"aa" },
    { u"\\1(a)", "", u"aa" },
    { u"(a)|\\1b", "", u"b" },
    { u"(?:(a)|b)\\1", "", u"b" },
    { u"\\1", "", u"a\u0001" },
    { u"\\8\\9", "", u"89" },
    { u"(a)\\2", "", u"a\u0002" },
    { u"(a)\\12", "", u"a\n" },
    { u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "", u"abcdefghijj" },
    { u"\\0", "g", std::u16string(u"a\0b", 3) },
    { u"\\01\\101\\400", "", u"\u0001A\u00200" },
    { u"[\\1\\8]+", "g", u"\u00018" },
    // Other escapes.
    { u"\\x41\\u4e2d\\x4\\u12", "", u"A中x4u12" },
    { u"\\cJ\\cj", "", u"\n\n" },
    { u"\\c1", "", u"\\c1" },
    { u"[\\c1\\c_]+", "g", u"\u0011\u001Fc" },
    { u"[\\b]", "", u"a\bb" },
    { u"\\q\\-\\/\\k", "", u"q-/k" },
    // Assertions.
    { u"a(?=b)", "g", u"abac" },
    { u"a(?!b)", "g", u"abac" },
    { u"(?=(a+))a*b\\1", "", u"baaabac" },
    { u"(?=(a+))", "", u"baaabac" },
    { u"(.*?)a(?!(a+)b\\2c)\\2(.*)", "", u"baaabaac" },
    // Empty matches in a global search.
    { u"a*", "g", u"baaac", u"-" },
    { u"x*", "g", u"" },
    { u"(?:)", "g", u"ab", u"." },
    { u"\\b", "g", u"ab cd", u"|" },
    { u"a*?", "g", u"aa" },
    { u"", "", u"abc", u"^" },
    // Code units, not code points.
    { u".", "g", u"\U0001F600" },
    { u"\\ud83d", "g", u"\U0001F600" },
    // Replacement texts.
    { u"(a)(b)?", "g", u"ab ac", u"[$2$1$$$&$`$'$0$00$10$3$<x>$]" },
    { u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "", u"abcdefghijk", u"$11$10$1$01$011" },
    { u"b", "", u"abcb", u"$'$`" },
    { u"x", "g", u"abc", u"y" },
    { u"\u4e2d", "g", u"中国中", u"$&文" },
    // Patterns that are no patterns.
    { u"(", "", u"" },
    { u")", "", u"" },
    { u"[a", "", u"" },
    { u"a**", "", u"" },
    { u"*a", "", u"" },
    { u"a|*", "", u"" },
    { u"a{2,1}", "", u"" },
    { u"{1}", "", u"" },
    { u"a{1}{2}", "", u"" },
    { u"^*", "", u"" },
    { u"\\b+", "", u"" },
    { u"[z-a]", "", u"" },
    { u"a\\", "", u"" },
    { u"(?:a", "", u"" },
    { u"(?a)", "", u"" },
};

std::string hex(std::u16string const& text)
{
    std::string out = "x";
    char unit[8];
    for (char16_t c : text) {
        std::snprintf(unit, sizeof unit, "%04x", unsigned(c));
        out += unit;
    }
    return out;
}

std::u16string unhex(std::string const& token)
{
    std::u16string text;
    for (std::size_t i = 1; i + 4 <= token.size(); i += 4)
        text += char16_t(std::stoul(token.substr(i, 4), nullptr, 16));
    return text;
}

// Reads each line of cases "flags pattern subject replacement" (texts in hex
// of their UTF-16 units) and answers one line each: "E" for a pattern that is
// no pattern, else the number of matches, for each its index, value, number
// of groups and each group ("~" for one that took no part), then the
// replacement's result.
char const k_script[] = R"js(
const decode = h => { let s = ''; for (let i = 1; i + 4 <= h.length; i += 4) s += String.fromCharCode(parseInt(h.substr(i, 4), 16)); return s; };
const encode = s => 'x' + Array.from({ length: s.length }, (_, i) => s.charCodeAt(i).toString(16).padStart(4, '0')).join('');
const out = [];
for (const line of require('fs').readFileSync(0, 'utf8').split('\n')) {
  if (!line) continue;
  const [flags, pattern, subject, replacement] = line.split(' ');
  const f = flags === '-' ? '' : flags;
  let re;
  try { re = new RegExp(decode(pattern), f); } catch (e) { out.push('E'); continue; }
  const text = decode(subject);
  const found = [];
  if (re.global) {
    let m;
    while ((m = re.exec(text)) !== null) { found.push(m); if (m[0].length === 0) re.lastIndex++; }
  } else {
    const m = re.exec(text);
    if (m) found.push(m);
  }
  const words = [String(found.length)];
  for (const m of found) {
    words.push(String(m.index), encode(m[0]), String(m.length - 1));
    for (let k = 1; k < m.length; ++k) words.push(m[k] === undefined ? '~' : encode(m[k]));
  }
  words.push(encode(text.replace(new RegExp(decode(pattern), f), decode(replacement))));
  out.push(words.join(' '));
}
process.stdout.write(out.join('\n') + '\n');
)js";

struct NodeAnswer {
    std::optional<std::vector<FoundMatch>> matches; // nothing: no pattern
    std::u16string replaced;
};

NodeAnswer parse_answer(std::string const& line)
{
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "E")
        return {};
    NodeAnswer answer;
    answer.matches.emplace();
    int count = std::stoi(word);
    for (int i = 0; i < count; ++i) {
        FoundMatch match;
        int groups = 0;
        words >> match.first_index >> word >> groups;
        match.value = unhex(word);
        for (int k = 0; k < groups; ++k) {
            words >> word;
            match.submatches.push_back(word == "~" ? std::nullopt : std::optional(unhex(word)));
        }
        answer.matches->push_back(std::move(match));
    }
    words >> word;
    answer.replaced = unhex(word);
    return answer;
}

TEST(RegExpAgainstNode, AgreesOnMatchesGroupsAndReplacements)
{
    if (std::system("command -v node >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "node is not installed: the regular-expression object is not compared with it";

    auto folder = std::filesystem::temp_directory_path() / ("reg_exp_node_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream(folder / "compare.js") << k_script;
        std::ofstream cases(folder / "cases.txt");
        for (auto const& c : k_cases)
            cases << (*c.flags ? c.flags : "-") << ' ' << hex(c.pattern) << ' ' << hex(c.subject) << ' '
                  << hex(c.replacement) << '\n';
    }
    std::string command = "timeout 60 node " + (folder / "compare.js").string() + " < "
        + (folder / "cases.txt").string() + " > " + (folder / "answers.txt").string();
    int status = std::system(command.c_str());
    std::vector<std::string> lines;
    {
        std::ifstream answers(folder / "answers.txt");
        for (std::string line; std::getline(answers, line);)
            lines.push_back(line);
    }
    std::filesystem::remove_all(folder);
    ASSERT_EQ(status, 0) << command;
    ASSERT_EQ(lines.size(), std::size(k_cases));

    for (std::size_t i = 0; i < lines.size(); ++i) {
        Case const& c = k_cases[i];
        std::string flags = c.flags;
        Options options { flags.find('i') != std::string::npos, flags.find('m') != std::string::npos,
            flags.find('g') != std::string::npos };
        NodeAnswer expected = parse_answer(lines[i]);
        auto matches = execute(c.pattern, options, c.subject);
        SCOPED_TRACE("/" + readable(c.pattern) + "/" + flags + " on \"" + readable(c.subject) + "\"");
        EXPECT_TRUE(matches == expected.matches) << "ours: " << readable(matches) << "\nnode: " << readable(expected.matches);
        if (expected.matches) {
            auto replaced = replace(c.pattern, options, c.subject, c.replacement);
            EXPECT_TRUE(replaced == expected.replaced)
                << "ours: " << (replaced ? readable(*replaced) : "(fails)") << "\nnode: " << readable(expected.replaced);
        }
    }
}

}
