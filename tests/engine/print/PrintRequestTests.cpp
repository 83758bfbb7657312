// What of a print request reaches the engine and what only the sheets use.
#include "core/engine/print/PrintRequest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace corvelane {
namespace {

using nlohmann::json;

// The request's title, dateLabel and orientation are absent from the expected text, so only items
// and options go to the engine. Sorting covers object keys at every depth, as the object inside
// options.b.a shows with x before y. The comparison is on the exact text, so added whitespace
// would fail it too.
TEST(PrintRequest, EngineGetsItemsAndOptionsWithKeysSortedAtEveryLevel) {
    json request = json::parse(R"({"orientation":"landscape","title":"周计划","dateLabel":"3月",
        "options":{"layout":"week","anchor":"2024-03-04","blank":true,"b":{"z":1,"a":[{"y":0,"x":0}]}},
        "items":[{"title":"买菜","id":"t1","done":false,"date":"2024-03-05"}]})");
    EXPECT_EQ(printEngineRequestJSON(request),
              R"({"items":[{"date":"2024-03-05","done":false,"id":"t1","title":"买菜"}],)"
              R"("options":{"anchor":"2024-03-04","b":{"a":[{"x":0,"y":0}],"z":1},"blank":true,"layout":"week"}})");
}

// One element of the wrong kind empties the whole list: with items of an object and the number 3,
// the object is not kept either. Items and options are judged separately, so a bad items array
// leaves options.layout in place.
TEST(PrintRequest, ValuesOfTheWrongShapeAreSentEmpty) {
    struct Case {
        const char* request;
        const char* engine;
    } cases[] = {
        {R"({})", R"({"items":[],"options":{}})"},
        {R"({"items":[{"id":"a"},3],"options":{"layout":"list"}})", R"({"items":[],"options":{"layout":"list"}})"},
        {R"({"items":{"id":"a"},"options":["blank"]})", R"({"items":[],"options":{}})"},
        {R"({"items":[],"options":null})", R"({"items":[],"options":{}})"},
        {R"([1,2])", R"({"items":[],"options":{}})"},
    };
    for (const Case& c : cases) EXPECT_EQ(printEngineRequestJSON(json::parse(c.request)), c.engine) << c.request;
}

TEST(PrintRequest, TextThatIsNotUTF8FailsBeforeTheEngine) {
    // The value is built in code because json::parse would reject these bytes itself, with a
    // parse_error, before the function under test ran.
    json request = {{"items", json::array({{{"title", std::string("\xff\xfe")}}})}};
    EXPECT_THROW(printEngineRequestJSON(request), json::type_error);
}

TEST(PrintRequest, SheetOptionsComeFromTheRequestsOwnKeys) {
    PrintSheetOptions o = printSheetOptions(json::parse(
        R"({"title":"清单","dateLabel":"2024-03-05","orientation":"landscape","options":{"blank":true}})"));
    EXPECT_EQ(o.paperTitle, "清单");
    EXPECT_EQ(o.dateLabel, "2024-03-05");
    EXPECT_TRUE(o.landscape);
    EXPECT_TRUE(o.blank);

    // A wrong type gives the default instead of an exception. The orientation match is
    // case-sensitive, and the string "true" does not count as a boolean.
    PrintSheetOptions loose = printSheetOptions(
        json::parse(R"({"title":3,"orientation":"Landscape","options":{"blank":"true"}})"));
    EXPECT_EQ(loose.paperTitle, "");
    EXPECT_EQ(loose.dateLabel, "");
    EXPECT_FALSE(loose.landscape);
    EXPECT_FALSE(loose.blank);
}

}  // namespace
}  // namespace corvelane
