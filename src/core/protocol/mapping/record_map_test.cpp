/*
 * Drives record maps from end to end: sample records are written to JSON text, and text is parsed
 * and read back through the mappings declared here. Most tests go through ReadText, which turns a
 * failed read into an empty optional and hands over the error text. The expected strings pin
 * member order, omission, null handling and the exact path and wording of errors, so a change to
 * any message in the mapping code shows up here.
 */
#include "core/protocol/mapping/record_map.hpp"

#include "core/json/reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace Quorvane::Pellowick::Networking::Protocol::Mapping {
namespace {

enum class Colour : std::uint8_t { Red = 1 };

struct Inner {
    std::int32_t A = 0;
    friend bool operator==(const Inner&, const Inner&) = default;
};

struct Probe {
    // A default other than zero lets a test tell an absent member, which leaves 7, from one that
    // was read as zero.
    std::uint16_t U16 = 7;
    std::int64_t I64 = 0;
    std::uint64_t U64 = 0;
    Colour Hue = Colour::Red;
    bool Flag = false;
    float F32 = 0;
    double F64 = 0;
    std::string Text;
    std::optional<std::string> MaybeText;
    std::optional<Inner> Nested;
    // Optional items let the list hold null entries, which must keep their place between the
    // others.
    std::vector<std::optional<Inner>> List;
    std::optional<std::map<std::string, std::int32_t>> Map;
    // Mapped as both omitted at zero and required, so a record with Quiet at 0 writes text that
    // does not read back. Tests that make a round trip set it first.
    std::uint32_t Quiet = 0;
    friend bool operator==(const Probe&, const Probe&) = default;
};

// Lookup finds this overload through Tag<Inner>, whose template argument brings in the unnamed
// namespace. The map is built on the first call and, being static, outlives each reference handed
// out.
const RecordMap<Inner>& WireMapping(Tag<Inner>) {
    static const auto map = RecordMap<Inner>().Add<&Inner::A>("a");
    return map;
}

const RecordMap<Probe>& WireMapping(Tag<Probe>) {
    static const auto map = RecordMap<Probe>()
                                .Add<&Probe::U16>("u16")
                                .Add<&Probe::I64>("i64")
                                .Add<&Probe::U64>("u64")
                                .Add<&Probe::Hue>("hue")
                                .Add<&Probe::Flag>("flag")
                                .Add<&Probe::F32>("f32")
                                .Add<&Probe::F64>("f64")
                                .Add<&Probe::Text>("t")
                                .Add<&Probe::MaybeText>("mt")
                                .Add<&Probe::Nested>("n")
                                .Add<&Probe::List>("l")
                                .Add<&Probe::Map>("m", FieldRule::OmitWhenDefault)
                                .Add<&Probe::Quiet>("q", FieldRule::OmitWhenDefault | FieldRule::Required);
    return map;
}

struct Strict {
    std::int32_t A = 0;
    friend bool operator==(const Strict&, const Strict&) = default;
};

const RecordMap<Strict>& WireMapping(Tag<Strict>) {
    static const auto map = RecordMap<Strict>().Add<&Strict::A>("A").RefuseUnknownMembers();
    return map;
}

// Text that is not well-formed JSON gives nullopt and leaves `error` untouched; only a failure to
// fit the record fills it.
template <class T>
std::optional<T> ReadText(const std::string& text, std::string* error = nullptr) {
    auto read = Json::Read(text);
    if (!read.Ok()) {
        return std::nullopt;
    }
    // The member initialisers run here, and absent members keep those values.
    T record;
    std::string message;
    if (!FromJsonValue(*read.Root, record, message)) {
        if (error) {
            *error = message;
        }
        return std::nullopt;
    }
    return record;
}

TEST(RecordMap, WritesListedMembersInOrderAndOmitsOnlyByRule) {
    Probe probe;
    // Members m and q are missing because their rule omits defaults; mt and n have no such rule
    // and appear as null.
    EXPECT_EQ(ToJsonText(probe),
              R"({"u16":7,"i64":0,"u64":0,"hue":1,"flag":false,"f32":0,"f64":0,"t":"","mt":null,"n":null,"l":[]})");

    // This value has no exact double, so the round trip shows that integers do not pass through
    // floating point.
    probe.U64 = std::numeric_limits<std::uint64_t>::max();
    probe.I64 = std::numeric_limits<std::int64_t>::min();
    // An empty string is a value: it is written as "" and must not come back as nullopt.
    probe.MaybeText = "";
    probe.Nested = Inner{-5};
    probe.List = {Inner{1}, std::nullopt};
    // std::map sorts its keys, so a is written before b despite the order given here.
    probe.Map = std::map<std::string, std::int32_t>{{"b", 2}, {"a", 1}};
    probe.Quiet = 3;
    probe.F32 = 0.1f;
    const std::string text = ToJsonText(probe);
    EXPECT_EQ(text, R"({"u16":7,"i64":-9223372036854775808,"u64":18446744073709551615,"hue":1,"flag":false,)"
                    R"("f32":0.1,"f64":0,"t":"","mt":"","n":{"a":-5},"l":[{"a":1},null],"m":{"a":1,"b":2},"q":3})");
    EXPECT_EQ(ReadText<Probe>(text), probe);
}

TEST(RecordMap, AbsentMembersKeepDefaultsNullFollowsTheFieldType) {
    const auto probe = ReadText<Probe>(R"({"q":0,"t":null,"mt":null,"n":null,"l":null,"m":null,"zz":[1,{}]})");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->U16, 7);  // absent: the record's default
    EXPECT_EQ(probe->Text, "");
    EXPECT_FALSE(probe->MaybeText);
    EXPECT_FALSE(probe->Nested);
    EXPECT_TRUE(probe->List.empty());
    // The optional takes the null before the map type sees it, so the result is no map rather than
    // an empty one.
    EXPECT_FALSE(probe->Map);

    std::string error;
    // Required members are checked after the loop over the members present, so u16 is read first
    // and q is then reported.
    EXPECT_FALSE(ReadText<Probe>(R"({"u16":1})", &error)) << "q is required";
    EXPECT_EQ(error, "$.q: required member is missing");
}

TEST(RecordMap, RefusesWrongKindsFractionsAndOutOfRangeIntegers) {
    // Paths grow outwards as each level returns: for the second list item the inner record adds
    // ".a", the list puts "[1]" in front and the outer record puts ".l" before that, giving
    // $.l[1].a. The values 64.0 and 6.4e1 are whole but refused, since only integer tokens fit. An
    // enumeration is held to the range of its underlying type, so 256 fails while an undefined 2
    // would be kept.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"q":0,"u16":65536})", "$.u16: expected an integer from 0 to 65535, found the integer 65536"},
        {R"({"q":0,"u16":-1})", "$.u16: expected an integer from 0 to 65535, found the integer -1"},
        {R"({"q":0,"u16":64.0})", "$.u16: expected an integer from 0 to 65535, found the number 64.0"},
        {R"({"q":0,"u16":6.4e1})", "$.u16: expected an integer from 0 to 65535, found the number 6.4e1"},
        {R"({"q":0,"u16":null})", "$.u16: expected an integer from 0 to 65535, found null"},
        {R"({"q":0,"u16":"7"})", "$.u16: expected an integer from 0 to 65535, found a string"},
        {R"({"q":0,"u64":18446744073709551616})",
         "$.u64: expected an integer from 0 to 18446744073709551615, found the integer 18446744073709551616"},
        {R"({"q":0,"i64":9223372036854775808})",
         "$.i64: expected an integer from -9223372036854775808 to 9223372036854775807, found the integer "
         "9223372036854775808"},
        {R"({"q":0,"hue":256})", "$.hue: expected an integer from 0 to 255, found the integer 256"},
        {R"({"q":0,"flag":1})", "$.flag: expected true or false, found the integer 1"},
        {R"({"q":0,"t":5})", "$.t: expected a string, found the integer 5"},
        {R"({"q":0,"f32":"1"})", "$.f32: expected a number, found a string"},
        {R"({"q":0,"n":[]})", "$.n: expected an object, found an array"},
        {R"({"q":0,"l":[{"a":1},{"a":true}]})",
         "$.l[1].a: expected an integer from -2147483648 to 2147483647, "
         "found a boolean"},
        {R"({"q":0,"m":{"x":1.5}})",
         "$.m[\"x\"]: expected an integer from -2147483648 to 2147483647, found the "
         "number 1.5"},
        {R"([1])", "$: expected an object, found an array"},
    };
    for (const auto& [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(ReadText<Probe>(text, &error)) << text;
        EXPECT_EQ(error, expected) << text;
    }
}

TEST(RecordMap, Float32ReadsBackBitExactAndOutOfRangeBecomesInfinityOrZero) {
    const float samples[] = {0.1f,     1.0f / 3.0f, 16777217.0f, 3.4028235e38f, 1.17549435e-38f,
                             1.4e-45f, -2.5f,       -0.0f,       123456.789f};
    for (const float value : samples) {
        Probe probe;
        // At 0 the required q would be left out and the read would fail.
        probe.Quiet = 1;
        probe.F32 = value;
        const auto back = ReadText<Probe>(ToJsonText(probe));
        ASSERT_TRUE(back);
        // Comparing bits catches a lost sign, which == would miss because -0.0 equals 0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back->F32), std::bit_cast<std::uint32_t>(value)) << value;
    }
    // The long integer lies exactly halfway between the largest finite float and 2^128, and
    // rounding to even takes it to infinity. The last token underflows, yet must keep its sign as
    // -0.0.
    const std::pair<std::string, float> edges[] = {
        {"1e39", std::numeric_limits<float>::infinity()},
        {"-1e39", -std::numeric_limits<float>::infinity()},
        {"340282356779733661637539395458142568448", std::numeric_limits<float>::infinity()},
        {"1e-50", 0.0f},
        {"-0.00000000000000000000000000000000000000000000000001", -0.0f},
    };
    for (const auto& [token, expected] : edges) {
        const auto probe = ReadText<Probe>(R"({"q":0,"f32":)" + token + "}");
        ASSERT_TRUE(probe) << token;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(probe->F32), std::bit_cast<std::uint32_t>(expected)) << token;
    }
}

TEST(RecordMap, NotNullMembersRefuseNullButMayBeAbsentUnlessRequired) {
    // Needs no WireMapping because the test calls the map directly. Without NotNull, the string
    // would read null as empty.
    struct Named {
        std::string Name = "x";
    };
    static const auto map = RecordMap<Named>().Add<&Named::Name>("n", FieldRule::NotNull);
    ReadContext context;
    Named named;
    EXPECT_FALSE(map.Read(*Json::Read(R"({"n":null})").Root, named, context));
    EXPECT_EQ(context.Describe(), "$.n: member must not be null");
    Named absent;
    ReadContext quiet;
    EXPECT_TRUE(map.Read(*Json::Read("{}").Root, absent, quiet));
    EXPECT_EQ(absent.Name, "x");
}

TEST(RecordMap, UnknownMembersAreRefusedOnlyWhenTheMapSaysSo) {
    std::string error;
    EXPECT_EQ(ReadText<Strict>(R"({"A":1})"), Strict{1});
    // A is already stored when B is refused; ReadText drops the half-read record. The path stays
    // "$" because the message itself names the member.
    EXPECT_FALSE(ReadText<Strict>(R"({"A":1,"B":2})", &error));
    EXPECT_EQ(error, "$: unknown member \"B\"");
    EXPECT_TRUE(ReadText<Probe>(R"({"q":0,"B":{"deep":[[[]]]}})"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol::Mapping
