/*
 * Builds a "VBScript.RegExp" through the object layer, writes its pattern and three options, and
 * then runs Execute or Replace and turns the answers into plain values. execute walks the returned
 * collection by Count and Item and reads each match's FirstIndex, Value and SubMatches. readable
 * renders texts and match lists for failure messages. make_reg_exp, and through it execute and
 * replace, first sees that the library is initialised on the calling thread.
 */
#include "reg_exp_runner.h"

#include <cstdio>

#include "platform/com/com_library.h"

namespace com::testing {

namespace {

// Reads a property. A failed read gives a default Variant, so the caller never sees the failing
// status.
Variant get(Ref<Object> const& object, std::u16string_view name, std::vector<Variant> arguments = {})
{
    auto result = object->Invoke(name, InvokeKind::property_get, arguments);
    return result.succeeded() ? result.value : Variant();
}

// The library stays initialised on the calling thread for the runner's use.
void ensure_initialised()
{
    // A thread_local initialiser runs once per thread, so CoInitialize is called at most once on
    // each thread that uses the runner. The stored result exists only to make that one call
    // happen.
    thread_local bool initialised = SUCCEEDED(CoInitialize(nullptr));
    (void)initialised;
}

}

Ref<Object> make_reg_exp(std::u16string const& pattern, Options options)
{
    ensure_initialised();
    Ref<Object> reg_exp = create_object(u"VBScript.RegExp").value;
    auto put = [&](std::u16string_view name, Variant value) {
        std::vector<Variant> arguments { std::move(value) };
        reg_exp->Invoke(name, InvokeKind::property_put, arguments);
    };
    // Pattern is written first, then the three flags. Each Options field maps one to one onto
    // IgnoreCase, Multiline and Global.
    put(u"Pattern", pattern);
    put(u"IgnoreCase", options.ignore_case);
    put(u"Multiline", options.multiline);
    put(u"Global", options.global);
    return reg_exp;
}

std::optional<std::vector<FoundMatch>> execute(std::u16string const& pattern, Options options,
    std::u16string const& subject)
{
    Ref<Object> reg_exp = make_reg_exp(pattern, options);
    std::vector<Variant> arguments { subject };
    auto executed = reg_exp->Invoke(u"Execute", InvokeKind::method, arguments);
    // A failing Execute becomes nullopt. The tests expect this for an invalid pattern and for a
    // search stopped by its limit.
    if (!executed.succeeded())
        return std::nullopt;
    Ref<Object> collection = std::get<Ref<Object>>(executed.value);
    std::vector<FoundMatch> found;
    // Count and Item's index travel as doubles, and the indices run from 0 to Count - 1.
    int count = int(std::get<double>(get(collection, u"Count")));
    for (int i = 0; i < count; ++i) {
        Ref<Object> match = std::get<Ref<Object>>(get(collection, u"Item", { double(i) }));
        FoundMatch entry;
        entry.first_index = int(std::get<double>(get(match, u"FirstIndex")));
        entry.value = std::get<std::u16string>(get(match, u"Value"));
        Ref<Object> submatches = std::get<Ref<Object>>(get(match, u"SubMatches"));
        int submatch_count = int(std::get<double>(get(submatches, u"Count")));
        for (int k = 0; k < submatch_count; ++k) {
            Variant item = get(submatches, u"Item", { double(k) });
            // A submatch that holds no text is a group that took no part. It is kept as nullopt,
            // which is what the Node side's "~" parses to.
            if (auto const* text = std::get_if<std::u16string>(&item))
                entry.submatches.push_back(*text);
            else
                entry.submatches.push_back(std::nullopt);
        }
        found.push_back(std::move(entry));
    }
    return found;
}

std::optional<std::u16string> replace(std::u16string const& pattern, Options options, std::u16string const& subject,
    std::u16string const& replacement)
{
    Ref<Object> reg_exp = make_reg_exp(pattern, options);
    std::vector<Variant> arguments { subject, replacement };
    auto replaced = reg_exp->Invoke(u"Replace", InvokeKind::method, arguments);
    if (!replaced.succeeded())
        return std::nullopt;
    return std::get<std::u16string>(replaced.value);
}

std::string readable(std::u16string const& text)
{
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += char(unit);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(unit));
            out += escaped;
        }
    }
    return out;
}

std::string readable(std::optional<std::vector<FoundMatch>> const& matches)
{
    // A failure prints as "(fails)" and an empty list prints as "(no match)", so the two stay
    // apart in messages.
    if (!matches)
        return "(fails)";
    std::string out;
    for (auto const& match : *matches) {
        out += "[" + std::to_string(match.first_index) + " \"" + readable(match.value) + "\"";
        for (auto const& submatch : match.submatches)
            out += submatch ? " \"" + readable(*submatch) + "\"" : std::string(" -");
        out += "] ";
    }
    return out.empty() ? "(no match)" : out;
}

}
