#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hl7/HL7Types.h"
#include "platform/AbstractError.h"

namespace kx {
namespace {

class IProbe : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{0F7E2C3A-1B4D-4E5F-8A9B-0C1D2E3F4A5B}");
  virtual std::string Name() = 0;
};

// A typed segment object as the segment classes make them: one answers IProbe.
class TProbeSegment : public THL7Object, public IProbe {
 public:
  explicit TProbeSegment(std::string id) : FID(std::move(id)) {}
  std::string Name() override { return FID; }
  IInterfacePtr QueryInterface(const TGUID& iid) override {
    if (iid == IProbe::IID) return UncountedRef<IProbe>();
    return THL7Object::QueryInterface(iid);
  }

 private:
  std::string FID;
};

class TPlainSegment : public THL7Object {};

// Stands for the message translator of the typed model, which is not built
// yet: it records what the routines ask of it.
class TRecordingTranslator : public THL7Translator {
 public:
  int32_t AddSegment(const std::string& SegmentID, THL7Version Version,
                     bool AbsoluteIndex) override {
    Calls.push_back({SegmentID, Version, AbsoluteIndex});
    if (SegmentID == "PRB")
      Segments.push_back(std::make_shared<TProbeSegment>(SegmentID));
    else
      Segments.push_back(std::make_shared<TPlainSegment>());
    // Relative to the current message, which starts at FirstOfMessage.
    const int32_t absolute = static_cast<int32_t>(Segments.size()) - 1;
    return AbsoluteIndex ? absolute : absolute - FirstOfMessage;
  }
  void GetSegment(int32_t Index, IInterfacePtr& Segment) override {
    Segment = Segments.at(static_cast<size_t>(Index + FirstOfMessage));
  }

  struct TCall {
    std::string ID;
    THL7Version Version;
    bool Absolute;
  };
  std::vector<TCall> Calls;
  std::vector<std::shared_ptr<THL7Object>> Segments;
  int32_t FirstOfMessage = 0;
};

TEST(HL7Object, CountsNoReferencesAndAnswersOnlyItsInterfaces) {
  TPlainSegment object;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(object._AddRef(), -1);
    EXPECT_EQ(object._Release(), -1);
  }
  EXPECT_EQ(object.QueryInterface(IProbe::IID), nullptr);
  auto assign = std::dynamic_pointer_cast<IHL7Assign>(object.QueryInterface(IHL7Assign::IID));
  ASSERT_NE(assign, nullptr);
  auto identity = std::dynamic_pointer_cast<IkxObject>(object.QueryInterface(IkxObject::IID));
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->GetObjectClassName(), "TPlainSegment");
  // Dropping the references leaves the object to its owner.
  assign.reset();
  identity.reset();
  EXPECT_EQ(object.ClassName(), "TPlainSegment");
}

TEST(HL7Translator, AddSegmentRoutines) {
  TRecordingTranslator translator;
  translator.Segments.resize(3);
  translator.FirstOfMessage = 2;  // the second message of a batch
  EXPECT_EQ(HL7AddSegment(translator, "PID", false), 1);
  EXPECT_EQ(HL7AddSegment(translator, "PV1", true), 4);
  ASSERT_EQ(translator.Calls.size(), 2u);
  EXPECT_EQ(translator.Calls[0].Version, THL7Version::vNone);
  EXPECT_FALSE(translator.Calls[0].Absolute);
  EXPECT_TRUE(translator.Calls[1].Absolute);

  std::shared_ptr<IProbe> probe;
  EXPECT_TRUE(HL7AddSegmentAs(translator, "PRB", probe));
  EXPECT_EQ(probe->Name(), "PRB");
  IInterfacePtr byGuid;
  EXPECT_TRUE(HL7AddSegmentAs(translator, "PRB", IProbe::IID, byGuid));
  EXPECT_NE(std::dynamic_pointer_cast<IProbe>(byGuid), nullptr);

  // A segment without the interface: false and nothing, but the segment stays.
  const size_t before = translator.Segments.size();
  EXPECT_FALSE(HL7AddSegmentAs(translator, "NTE", probe));
  EXPECT_EQ(probe, nullptr);
  EXPECT_FALSE(HL7AddSegmentAs(translator, "NTE", IProbe::IID, byGuid));
  EXPECT_EQ(byGuid, nullptr);
  EXPECT_EQ(translator.Segments.size(), before + 2);
}

TEST(HL7Translator, OperationsLeftAbstractRaise) {
  TRecordingTranslator translator;
  std::string text;
  IFHSPtr fhs;
  IHL7MessagePtr message;
  EXPECT_THROW(translator.RootName(), EAbstractError);
  EXPECT_THROW(translator.SegmentCount(), EAbstractError);
  EXPECT_THROW(translator.GetMessageText(text), EAbstractError);
  EXPECT_THROW(translator.GetFHS(fhs), EAbstractError);
  EXPECT_THROW(translator.HL7Message(message), EAbstractError);
  EXPECT_THROW(translator.MoveSegments(0, 1, 1), EAbstractError);
  EXPECT_THROW(translator.GetMessageTextForEncoding(nullptr, text), EAbstractError);
}

}  // namespace
}  // namespace kx
