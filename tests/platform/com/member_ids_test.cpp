#include "platform/com/member_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com_commands.h"

using namespace com;
using runtime::Text;

namespace {

// An object that answers a property get with the name of the member called,
// so that a test sees which member a name reached. Ids hold for a whole
// class, so each test makes one object of each kind.
template <int tag>
class Named final : public Object {
public:
    explicit Named(std::vector<std::u16string_view> names)
        : m_names(std::move(names))
    {
    }

    Result<DISPID> GetIDOfName(std::u16string_view name) override { return find_member(m_names, name); }

    InvokeResult Invoke(DISPID member, InvokeKind, std::span<Variant>) override
    {
        if (member < 0 || member >= DISPID(m_names.size()))
            return InvokeResult::failure(DISP_E_MEMBERNOTFOUND);
        return { S_OK, std::u16string(m_names[member]) };
    }

private:
    std::vector<std::u16string_view> m_names;
};

// Ids are kept per class: the same name in two classes, at different places,
// and names that share their length and their ends, which the store files
// under one place, each reach their own member, call after call.
TEST(MemberIds, EachNameReachesItsOwnMemberInItsOwnClass)
{
    ObjectReference first = make_object<Named<1>>(std::vector<std::u16string_view> { u"Item", u"Count" });
    ObjectReference second = make_object<Named<2>>(std::vector<std::u16string_view> { u"Count", u"Iqqm", u"Item" });
    struct Case {
        ObjectReference const& object;
        Text name;
        Text member;
    } const cases[] = {
        { first, "Item", "Item" },
        { second, "Item", "Item" },
        { second, "Iqqm", "Iqqm" },
        { first, "Count", "Count" },
        { second, "ITEM", "Item" },
        { first, "item", "Item" },
        { second, "Count", "Count" },
        { first, "Iqqm", "" },
        { second, "Value", "" },
    };
    for (int round = 0; round < 3; ++round) {
        for (auto const& c : cases)
            EXPECT_EQ(com_get_text(c.object, c.name), c.member) << c.name << " round " << round;
    }
}

TEST(MemberIds, UnknownAndLongNames)
{
    std::u16string_view const long_name = u"AMemberNameLongerThanAnyThatIsKeptByTheStore";
    Named<3> object(std::vector<std::u16string_view> { u"A", long_name });
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(member_id(object, "AMemberNameLongerThanAnyThatIsKeptByTheStore").value, 1);
        EXPECT_EQ(member_id(object, "a").value, 0);
        EXPECT_EQ(member_id(object, "B").status, DISP_E_UNKNOWNNAME);
        EXPECT_EQ(member_id(object, "").status, DISP_E_UNKNOWNNAME);
        EXPECT_EQ(member_id(object, "名").status, DISP_E_UNKNOWNNAME);
    }
}

}
