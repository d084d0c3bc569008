#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "json/JSONText.h"
#include "json/JSONValues.h"
#include "platform/DateTime.h"
#include "platform/StringList.h"
#include "support/Exceptions.h"
#include "support/TimeZone.h"

namespace kx {
namespace {

// Every value kind against every read and assign: what works and the error text of what does not.
TEST(JSONValue, ReadAndAssignByKind) {
  struct TCase {
    IJSONValuePtr Value;
    const char* Kind;
    const char* AsString;  // nullptr: raises
    bool ReadsBoolean, ReadsInteger, ReadsNumber;
  };
  const TCase cases[] = {
      {TJSONNull::Create(), "jt_null", "null", false, false, false},
      {TJSONBoolean::Create(true), "jt_boolean", "true", true, false, false},
      {TJSONNumber::Create(2.5L), "jt_number", "2.5", false, true, true},
      {TJSONString::Create("12"), "jt_string", "12", false, false, true},
      {TJSONArray::Create(), "jt_array", nullptr, false, false, false},
      {TJSONObject::Create(), "jt_object", nullptr, false, false, false},
  };
  auto message = [](auto&& action) {
    try {
      action();
    } catch (const EJSONError& e) {
      return e.Message();
    }
    return std::string("ok");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    EXPECT_EQ(c.Value->KindName(), c.Kind);
    EXPECT_TRUE(c.Value->IsKind(c.Value->ValueKind()));
    EXPECT_EQ(message([&] { c.Value->ReadString(); }),
              c.AsString ? "ok" : "type mismatch - read string");
    if (c.AsString) {
      EXPECT_EQ(c.Value->ReadString(), c.AsString);
    }
    EXPECT_EQ(message([&] { c.Value->ReadInteger(); }),
              c.ReadsInteger ? "ok" : "type mismatch - read integer");
    EXPECT_EQ(message([&] { c.Value->ReadNumber(); }),
              c.ReadsNumber ? "ok" : "type mismatch - read number");
    EXPECT_EQ(message([&] { c.Value->ReadArray(); }),
              c.Value->ValueKind() == jt_array ? "ok" : "type mismatch - read array");
    EXPECT_EQ(message([&] { c.Value->ReadObject(); }),
              c.Value->ValueKind() == jt_object ? "ok" : "type mismatch - read object");
    EXPECT_EQ(message([&] { c.Value->AssignString("x"); }),
              c.Value->ValueKind() == jt_string ? "ok" : "type mismatch - assign string");
    EXPECT_EQ(message([&] { c.Value->AssignInteger(1); }),
              c.Value->ValueKind() == jt_number ? "ok" : "type mismatch - assign integer");
    EXPECT_EQ(message([&] { c.Value->AssignNumber(1); }),
              c.Value->ValueKind() == jt_number ? "ok" : "type mismatch - assign number");
    EXPECT_EQ(message([&] { c.Value->AssignBoolean(true); }),
              c.Value->ValueKind() == jt_boolean ? "ok" : "type mismatch - assign boolean");
  }
  // A string reads as a boolean only when it is exactly true or false.
  EXPECT_TRUE(TJSONString::Create("true")->ReadBoolean());
  EXPECT_FALSE(TJSONString::Create("false")->ReadBoolean());
  ASSERT_EQ(test::MessageOf<EJSONError>([&] { TJSONString::Create("True")->ReadBoolean(); }),
            "bad conversion of string to boolean");
  EXPECT_EQ(TJSONString::Create("12")->ReadNumber(), 12);
  EXPECT_THROW(TJSONString::Create("12x")->ReadNumber(), EConvertError);
}

TEST(JSONValue, IntegersAreWrittenExactly) {
  auto number = std::make_shared<TJSONNumber>();
  number->AssignInteger(1000000000000000001LL);
  EXPECT_EQ(number->ReadInteger(), 1000000000000000001LL);
  EXPECT_EQ(number->AsJSON(), "1000000000000000001");
  EXPECT_TRUE(number->IsInteger());
  number->AssignInteger(INT64_MIN);
  EXPECT_EQ(number->AsJSON(), "-9223372036854775808");
  EXPECT_EQ(number->ReadInteger(), INT64_MIN);
  // An integral number value is an integer too.
  auto object = TJSONObject::Create();
  object->AddNumber("id", static_cast<TJSONFloat>(4611686018427387905LL));
  EXPECT_EQ(object->AsCompactJSON(), "{\"id\":4611686018427387905}");
  EXPECT_EQ(object->GetInteger("id"), 4611686018427387905LL);
}

TEST(JSONValue, NumberTextsAndIntegerTest) {
  struct TCase {
    TJSONFloat Value;
    const char* Text;
    bool IsInteger;
  };
  const TCase cases[] = {
      {3, "3", true},
      {0.5L, "0.5", false},
      {-0.25L, "-0.25", false},
      {1e20L, "1E20", false},
      {1e-6L, "1E-6", false},
      {0.0001L, "0.0001", false},
      {1.5e-7L, "1.5E-7", false},
      {123456789.125L, "123456789.125", false},
      {0.1L, "0.1", false},
  };
  for (const auto& c : cases) {
    auto number = TJSONNumber::Create(c.Value);
    EXPECT_EQ(number->ReadString(), c.Text);
    EXPECT_EQ(number->IsInteger(), c.IsInteger) << c.Text;
  }
  EXPECT_EQ(JSONFloatToText(1234567890123456.0L), "1.23456789012346E15");
  EXPECT_EQ(JSONFloatToText(2.0L / 3, 3), "0.667");
  EXPECT_EQ(JSONFloatToText(1.0L / 3, -1, true), "0.333333333333333333");
  // A number read as text keeps it; a text with an exponent is no integer.
  auto read = std::dynamic_pointer_cast<IJSONNumber>(JSONTextFromString("1E5")->GetRoot());
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->IsInteger());
  EXPECT_EQ(read->ReadInteger(), 100000);
  EXPECT_EQ(JSONTextFromString("-7.9")->GetRoot()->ReadInteger(), -7);  // truncated towards zero
  EXPECT_THROW(JSONTextFromString("1E30")->GetRoot()->ReadInteger(), EJSONError);
}

TEST(JSONValue, ObjectMembers) {
  auto object = TJSONObject::Create();
  EXPECT_EQ(object->Add("a", TJSONNumber::Create(1)), 0);
  object->AddString("A", "upper");  // names are case-sensitive
  object->AddBoolean("flag", true);
  ASSERT_EQ(test::MessageOf<EJSONError>([&] { object->Add("a", TJSONNull::Create()); }),
            "Duplicate object member name : a members={a,A,flag}");
  EXPECT_EQ(object->Count(), 3);
  EXPECT_EQ(object->GetString("A"), "upper");
  EXPECT_EQ(object->GetInteger("a"), 1);
  EXPECT_TRUE(object->GetBoolean("flag"));
  EXPECT_EQ(object->GetIntegerDef("b", 9), 9);
  EXPECT_EQ(object->GetStringDef("b", "dflt"), "dflt");
  EXPECT_FALSE(object->GetBooleanDef("b", false));
  EXPECT_EQ(object->GetNumberDef("a", 5), 1);
  ASSERT_EQ(test::MessageOf<EJSONError>([&] { object->GetString("b"); }),
            "Object member \"b\" not found.");
  EXPECT_EQ(object->GetArray("a"), nullptr);
  EXPECT_EQ(object->GetObject("a"), nullptr);
  EXPECT_EQ(object->NameAt(1), "A");
  EXPECT_THROW(object->NameAt(3), EListError);

  object->Put("a", TJSONString::Create("replaced"));
  object->Put("new", TJSONNumber::Create(2));
  EXPECT_EQ(object->AsCompactJSON(), R"({"a":"replaced","A":"upper","flag":true,"new":2})");

  auto edit = std::dynamic_pointer_cast<IJSONObjectEdit>(object);
  ASSERT_TRUE(edit);
  edit->Delete(-1);
  edit->Remove("absent");
  edit->Remove("A");
  edit->ReplaceAt(0, TJSONNull::Create());
  edit->Replace("flag", TJSONBoolean::Create(false));
  EXPECT_EQ(object->AsCompactJSON(), R"({"a":null,"flag":false,"new":2})");
  EXPECT_THROW(edit->Delete(3), EListError);

  auto other = TJSONObject::Create();
  other->AddMembers(object);
  EXPECT_EQ(other->ValueAt(2), object->ValueAt(2));  // shared, not copied
  TStringList lines;
  lines.SetText("one\r\ntwo\r\n");
  other->AddStrings("lines", lines);
  EXPECT_EQ(other->GetArray("lines")->AsCompactJSON(), R"(["one","two"])");
  edit->Clear();
  EXPECT_EQ(object->Count(), 0);
}

TEST(JSONValue, ManyMembersAreFoundByName) {
  auto object = TJSONObject::Create();
  for (int i = 0; i < 200; ++i) object->AddNumber("m" + std::to_string(i), i);
  EXPECT_EQ(object->GetInteger("m150"), 150);
  EXPECT_THROW(object->Add("m7", TJSONNull::Create()), EJSONError);
  std::dynamic_pointer_cast<IJSONObjectEdit>(object)->Remove("m3");
  EXPECT_EQ(object->Find("m3"), nullptr);
  EXPECT_EQ(object->GetInteger("m199"), 199);
  EXPECT_EQ(object->NameAt(3), "m4");
}

TEST(JSONValue, ArrayItems) {
  auto array = TJSONArray::Create();
  array->SetItem(3, TJSONString::Create("v"));
  EXPECT_EQ(array->AsCompactJSON(), R"([null,null,null,"v"])");
  array->SetItem(4, TJSONNumber::Create(1));
  array->SetItem(0, TJSONBoolean::Create(true));
  EXPECT_EQ(array->AsCompactJSON(), R"([true,null,null,"v",1])");
  EXPECT_THROW(array->GetItem(5), EListError);
  EXPECT_EQ(array->Find(TJSONString::Create("v")), array->GetItem(3));
  EXPECT_EQ(array->Find(TJSONString::Create("w")), nullptr);
  auto byKind = array->Find(nullptr, [](const IJSONValuePtr&, const IJSONValuePtr& item) {
    return item && item->IsKind(jt_number) ? 0 : 1;
  });
  EXPECT_EQ(byKind, array->GetItem(4));
  auto object = array->AddObject();
  object->AddString("k", "v");
  EXPECT_EQ(array->Count(), 6);
  auto edit = std::dynamic_pointer_cast<IJSONArrayEdit>(array);
  edit->Delete(1);
  EXPECT_EQ(array->AsCompactJSON(), R"([true,null,"v",1,{"k":"v"}])");
  edit->Clear();
  EXPECT_EQ(array->AsCompactJSON(), "[]");
}

TEST(JSONValue, PathLookup) {
  auto root = TJSONObject::Create();
  auto created = root->Lookup(".a.b", &TJSONString::NewValue);
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->IsKind(jt_string));
  EXPECT_EQ(root->AsCompactJSON(), R"({"a":{"b":""}})");
  EXPECT_EQ(root->Lookup(".a.b"), created);
  // An existing value is answered whatever its class; the default is not used.
  EXPECT_EQ(root->Lookup(".a.b", &TJSONNumber::NewValue, TJSONNull::Create()), created);
}

TEST(JSONValue, PathLookupFailures) {
  auto document = JSONTextFromString(R"({"a":[1,{"b":2}],"s":"x"})");
  auto root = document->GetRoot();
  EXPECT_EQ(root->Lookup(".a[1].b")->ReadInteger(), 2);
  EXPECT_EQ(root->Lookup(".a[]")->ReadInteger(), 1);  // no digits count as 0
  struct TCase {
    const char* Path;
    const char* Message;
  };
  const TCase cases[] = {
      {".x.y", "Lookup: undefined object reference (x)"},
      {".a[2]", "Lookup: array index out of range (2)"},
      {".a[1", "Lookup: ] expected."},
      {".s.t", "Lookup: not object path:=\".s.t\""},
      {".s[0]", "Lookup: not array"},
      {"a", "Lookup: .field or [index] expected."},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(test::MessageOf<EJSONError>([&] { root->Lookup(c.Path); }), c.Message) << c.Path;
  }
  // With a class, arrays do not grow through a lookup, but nil items are filled.
  EXPECT_THROW(root->Lookup(".a[5]", &TJSONString::NewValue), EJSONError);
  auto withHole = TJSONArray::Create();
  withHole->Add(nullptr);
  EXPECT_THROW(withHole->Lookup("[0]"), EJSONError);
  withHole->Lookup("[0].k", &TJSONNumber::NewValue);
  EXPECT_EQ(withHole->AsCompactJSON(), R"([{"k":0}])");
}

TEST(JSONValue, ParseDateTime) {
  test::TScopedTimeZone utc("UTC0");  // an instant's local time is the instant
  struct TCase {
    const char* Text;
    int Y, Mo, D, H, Mi, S, Ms;
    bool HasTime;
  };
  const TCase cases[] = {
      {"2020", 2020, 1, 1, 0, 0, 0, 0, false},
      {"2020-05", 2020, 5, 1, 0, 0, 0, 0, false},
      {"2020-05-01T10:00:00.000+10:00", 2020, 5, 1, 0, 0, 0, 0, true},
      {"2020-05-01T10:30Z", 2020, 5, 1, 10, 30, 0, 0, true},
      {"2020-05-01T01:02:03.456-02", 2020, 5, 1, 3, 2, 3, 456, true},
      {"2020-01-01T05:00+06:30", 2019, 12, 31, 22, 30, 0, 0, true},
  };
  for (const auto& c : cases) {
    bool hasTime = !c.HasTime;
    const TDateTime value = JSONParseDateTime(c.Text, hasTime);
    EXPECT_EQ(hasTime, c.HasTime) << c.Text;
    EXPECT_EQ(DateTimeToMilliseconds(value),
              DateTimeToMilliseconds(EncodeDateTime(c.Y, c.Mo, c.D, c.H, c.Mi, c.S, c.Ms)))
        << c.Text;
  }
  for (const char* bad : {"2020-05-01T10:00", "20", "2020-5-01", "2020-05-01T10:00:00.1Z",
                          "2020-13-01", "2020-05-01 10:00Z", "2020-05-01T10:00Zx"}) {
    ASSERT_EQ(test::MessageOf<EConvertError>([&] { JSONTextToDateTime(bad); }),
              std::string("XML DateTime conversion error (") + bad + ")")
        << bad;
  }
}

TEST(JSONValue, DateTimeTextLabelsOnlyUtcWithZ) {
  const TDateTime local = EncodeDateTime(2020, 5, 1, 10, 15, 30, 250);
  EXPECT_EQ(JSONDateTimeToText(-5, 0, local), "2020-05-01T10:15:30.250-05:00");
  EXPECT_EQ(JSONDateTimeToText(10, 30, local), "2020-05-01T10:15:30.250+10:30");
  EXPECT_EQ(JSONDateTimeToText(0, 0, local), "2020-05-01T10:15:30.250Z");     // already at offset 0
  EXPECT_EQ(JSONDateTimeToText(0, 30, local), "2020-05-01T09:45:30.250Z");    // at +00:30
  EXPECT_EQ(JSONDateTimeToText(3, 0, EncodeDate(2020, 5, 1)), "2020-05-01");  // a date alone
  {
    test::TScopedTimeZone zone("AEST-10");  // UTC+10, no daylight saving
    EXPECT_EQ(JSONUTCDateTimeToText(local), "2020-05-01T00:15:30.250Z");
    EXPECT_EQ(JSONDateTimeToText(20, 0, local),
              "2020-05-01T00:15:30.250Z");  // no usable zone: local
    auto object = TJSONObject::Create();
    object->AddDateTime("at", local);
    EXPECT_EQ(object->GetString("at"), "2020-05-01T00:15:30.250Z");
    EXPECT_EQ(DateTimeToMilliseconds(object->GetDateTime("at")), DateTimeToMilliseconds(local));
  }
}

TEST(JSONValue, DateTimeTextReadsBackAsTheValueInEveryZone) {
  test::TScopedTimeZone zone("UTC0");
  for (const char* name : {"UTC0", test::kDaylightSavingZone, "EST5EDT,M3.2.0,M11.1.0"}) {
    zone.Use(name);
    for (const TDateTime value : test::TimesAroundClockChanges()) {
      auto object = TJSONObject::Create();
      object->AddDateTime("at", value);
      SCOPED_TRACE(std::string(name) + " " + object->GetString("at"));
      EXPECT_EQ(DateTimeToMilliseconds(object->GetDateTime("at")), DateTimeToMilliseconds(value));
      EXPECT_EQ(DateTimeToMilliseconds(JSONTextToDateTime(JSONDateTimeToText(20, 0, value))),
                DateTimeToMilliseconds(value));
    }
  }
  // An offset names an instant too: read as its local time, like "Z".
  zone.Use(test::kDaylightSavingZone);
  EXPECT_EQ(DateTimeToMilliseconds(JSONTextToDateTime("2024-07-15T12:00+02:00")),
            DateTimeToMilliseconds(EncodeDateTime(2024, 7, 15, 20, 0, 0, 0)));
  EXPECT_EQ(DateTimeToMilliseconds(JSONTextToDateTime("2024-01-15")),
            DateTimeToMilliseconds(EncodeDate(2024, 1, 15)));
}

// Short decimal texts convert without the general routine; every value must
// be the one the general conversion gives, to the last bit of the mantissa.
TEST(JSONValue, NumberTextsConvertAsTheGeneralConversionDoes) {
  const char* const texts[] = {"0",
                               "-0",
                               "1",
                               "0.1",
                               "60.25",
                               "0.3",
                               "-2.675",
                               "123456789.123456789",
                               "9999999999999999999",
                               "1844674407370955161.5",
                               "18446744073709551615",
                               "0.0000000000000000001",
                               "0.00000000000000000001",
                               "3.141592653589793238",
                               "1.7976931348623157",
                               "100000000000000000000",
                               "12.",
                               "5e3",
                               "-1.5E-7"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const TJSONFloat expected = std::strtold(text, nullptr);
    const auto number = TJSONNumber::CreateFromText(text);
    EXPECT_EQ(number->ReadNumber(), expected);
    EXPECT_EQ(std::signbit(number->ReadNumber()), std::signbit(expected));
    EXPECT_EQ(number->Text(), text);
  }
}

}  // namespace
}  // namespace kx
