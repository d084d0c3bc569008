#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "hl7/HL7Enums.h"

namespace kx {
namespace {

template <class F>
std::string EnumErrorOf(F&& call) {
  try {
    call();
  } catch (const EHL7ParameterError& e) {
    return e.Message();
  }
  return "no error";
}

TEST(HL7Enums, VersionTexts) {
  EXPECT_EQ(StrToHL7Version("2.3.1"), THL7Version::v231);
  EXPECT_EQ(StrToHL7Version("2.1"), THL7Version::v21);
  EXPECT_EQ(StrToHL7Version("2.8"), THL7Version::v28);
  for (const char* other : {"2.3.1 ", "2.3.1a", "", "2.9", "2.5.2"})
    EXPECT_EQ(StrToHL7Version(other), THL7Version::vNone) << other;
  for (int i = 0; i < HL7VersionCount; ++i)
    EXPECT_EQ(StrToHL7Version(HL7VersionToStr(static_cast<THL7Version>(i))),
              static_cast<THL7Version>(i));
  EXPECT_EQ(static_cast<int>(THL7Version::vNone), 10);
}

TEST(HL7Enums, EDTypeTable) {
  struct TCase {
    std::string Text;
    THL7ED_Type Type;
  };
  for (const TCase& c : std::vector<TCase>{{"application/pdf", THL7ED_Type::edNone},
                                           {"application", THL7ED_Type::edApplication},
                                           {"APPLICATION", THL7ED_Type::edApplication},
                                           {"Audio", THL7ED_Type::edAudio},
                                           {"image", THL7ED_Type::edImage},
                                           {"text", THL7ED_Type::edMachineReadableText},
                                           {"video", THL7ED_Type::edMimeVideo},
                                           {"Model", THL7ED_Type::edMimeModel},
                                           {"multipart", THL7ED_Type::edMimeMultipart},
                                           {"JPG", THL7ED_Type::edImage},
                                           {"tx", THL7ED_Type::edMachineReadableText},
                                           {"TEXT", THL7ED_Type::edMachineReadableText},
                                           {"si", THL7ED_Type::edScannedImage},
                                           {"", THL7ED_Type::edNone}}) {
    EXPECT_EQ(StrToEDType(c.Text), c.Type) << c.Text;
  }
  // Written as HL7 spells it; the older "TEXT" is still read (table above).
  EXPECT_EQ(EDTypeToStr(THL7ED_Type::edMachineReadableText), "TX");
  EXPECT_EQ(EDTypeToStr(THL7ED_Type::edMimeApplication), "application");
  EXPECT_EQ(EDTypeToStr(THL7ED_Type::edMimeMultipart), "multipart");
  EXPECT_EQ(EnumErrorOf([] { EDTypeToStr(THL7ED_Type::edNone); }), "Unknown ED Datatype");
  EXPECT_EQ(EnumErrorOf([] { EDTypeToStr(static_cast<THL7ED_Type>(16)); }), "Unknown ED Datatype");
}

TEST(HL7Enums, EDSubTypeTable) {
  EXPECT_EQ(StrToEDSubType("OCTET-STREAM"), THL7ED_SubType::stOctetStream);
  EXPECT_EQ(StrToEDSubType("octet-stream"), THL7ED_SubType::stOctetStream);
  EXPECT_EQ(StrToEDSubType("PostScript"), THL7ED_SubType::stPostScript);
  EXPECT_EQ(StrToEDSubType("X-HL7-CDA-XDM-ZIP"), THL7ED_SubType::stCDA);
  EXPECT_EQ(StrToEDSubType("pdf"), THL7ED_SubType::stPDF);
  EXPECT_EQ(StrToEDSubType("docx"), THL7ED_SubType::stNone);
  EXPECT_EQ(EDSubTypeToStr(THL7ED_SubType::stOctetStream), "Octet-stream");
  EXPECT_EQ(EDSubTypeToStr(THL7ED_SubType::stPostScript), "PostScript");
  EXPECT_EQ(EDSubTypeToStr(THL7ED_SubType::stNone), "");
  EXPECT_EQ(EDSubTypeToStr(THL7ED_SubType::stHL7), "HL7");
  for (int i = 1; i <= 20; ++i) {
    const auto value = static_cast<THL7ED_SubType>(i);
    EXPECT_EQ(StrToEDSubType(EDSubTypeToStr(value)), value) << i;
  }
  EXPECT_EQ(EnumErrorOf([] { EDSubTypeToStr(static_cast<THL7ED_SubType>(21)); }),
            "Unknown ED Data Subtype");
}

TEST(HL7Enums, RecordEventCodes) {
  EXPECT_EQ(StrToRecordEventCode("mad"), TRecordEventCode::recMAD);
  EXPECT_EQ(StrToRecordEventCode("MDC"), TRecordEventCode::recMDC);
  EXPECT_EQ(RecordEventCodeToStr(TRecordEventCode::recMUP), "MUP");
  EXPECT_EQ(RecordEventCodeToStr(TRecordEventCode::recMAC), "MAC");
  EXPECT_EQ(EnumErrorOf([] { StrToRecordEventCode("MXX"); }), "Invalid Record Level Event Code");
  EXPECT_EQ(EnumErrorOf([] { RecordEventCodeToStr(static_cast<TRecordEventCode>(5)); }),
            "Unknown event code");
}

TEST(HL7Enums, DisplayFormats) {
  EXPECT_EQ(StrToDisplayFormat(std::string("dst") + "HTML_FULL"), TDisplayFormat::dstHTML_FULL);
  EXPECT_EQ(StrToDisplayFormat("html_full"), TDisplayFormat::dstHTML_FULL);
  EXPECT_EQ(StrToDisplayFormat("DSTpdf"), TDisplayFormat::dstPDF);
  EXPECT_EQ(StrToDisplayFormat("dst"), TDisplayFormat::dstOTHER);
  EXPECT_EQ(StrToDisplayFormat("nonsense"), TDisplayFormat::dstOTHER);
  TDisplayFormat format = TDisplayFormat::dstRTF;
  EXPECT_FALSE(TryStrToDisplayFormat(std::string("dst") + "PDF", format));
  EXPECT_EQ(format, TDisplayFormat::dstRTF);
  EXPECT_TRUE(TryStrToDisplayFormat("txt", format));
  EXPECT_EQ(format, TDisplayFormat::dstTXT);
  EXPECT_EQ(DisplayFormatToStr(TDisplayFormat::dstATOMIC), "ATOMIC");
  EXPECT_EQ(DisplayFormatToCaption(TDisplayFormat::dstATOMIC), "Basic");
  EXPECT_EQ(DisplayFormatToCaption(TDisplayFormat::dstHTML_FULL), "HTML Full");
  EXPECT_EQ(DisplayFormatToCaption(TDisplayFormat::dstTXT), "Text");
}

TEST(HL7Enums, NamesOfProcessingAndServerTypes) {
  EXPECT_EQ(ProcessingTypeName(TProcessingType::ptNoDatabase), "NoDatabase");
  EXPECT_EQ(ProcessingTypeName(static_cast<TProcessingType>(5)), "Unknown Processing Type");
  EXPECT_EQ(ServerTypeName(THL7ServerType::stPractice), "stPractice");
  EXPECT_EQ(ServerTypeName(THL7ServerType::stHistory), "stHistory");
  // Identifier kinds are stored by ordinal.
  EXPECT_EQ(static_cast<int>(TCXType::cxDVA), 6);
  EXPECT_EQ(static_cast<int>(TCXType::cxDVAWhite), 9);
  EXPECT_EQ(static_cast<int>(TCXType::cxNewZealandHPIForRoutingIndividualAtOrgOrFacility),
            CXTypeCount - 1);
}

TEST(HL7Enums, Sets) {
  TXTNTypes types{TXTNType::xtHomePhone, TXTNType::xtEMail};
  EXPECT_TRUE(types.Contains(TXTNType::xtEMail));
  EXPECT_FALSE(types.Contains(TXTNType::xtX400));
  types.Exclude(TXTNType::xtEMail);
  types.Include(TXTNType::xtX400);
  EXPECT_EQ(types, (TXTNTypes{TXTNType::xtX400, TXTNType::xtHomePhone}));
  EXPECT_TRUE(THL7HDLookupFields{}.Empty());
}

}  // namespace
}  // namespace kx
