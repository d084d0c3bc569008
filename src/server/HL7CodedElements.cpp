#include "server/HL7CodedElements.h"

#include "hl7/HL7Defaults.h"
#include "hl7/HL7Validators.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

namespace kx {

std::string NormaliseSNOMEDCodingSystem(const std::string& codingSystem) {
  return codingSystem == "SNOMED-CT" ? std::string("SCT") : codingSystem;
}

namespace {

// The six stored parts of a coded element, as HL7CE columns.
struct TCEParts {
  std::string Identifier, Text, CodingScheme, AltIdentifier, AltText, AltCodingScheme;
};

TCEParts PartsOf(IHL7CE& ce) {
  return {ce.GetIdentifier(),          ce.GetText(),          ce.GetNameOfCodingSystem(),
          ce.GetAlternateIdentifier(), ce.GetAlternateText(), ce.GetNameOfAlternateCodingSystem()};
}

// The value as the manager stores and searches it: SNOMED-CT named SCT.
TCEParts WithSCTNames(IHL7CE& ce) {
  TCEParts parts = PartsOf(ce);
  parts.CodingScheme = NormaliseSNOMEDCodingSystem(parts.CodingScheme);
  parts.AltCodingScheme = NormaliseSNOMEDCodingSystem(parts.AltCodingScheme);
  return parts;
}

bool IsAssigned(const TCEParts& parts) {
  return !parts.Identifier.empty() || !parts.Text.empty() || !parts.CodingScheme.empty();
}

void BindParts(TkxSQLQuery& query, const TCEParts& parts) {
  query.ParamByName("IDENTIFIER")->SetAsString(parts.Identifier);
  query.ParamByName("TEXT")->SetAsString(parts.Text);
  query.ParamByName("CODING_SCHEME")->SetAsString(parts.CodingScheme);
  query.ParamByName("ALT_IDENTIFIER")->SetAsString(parts.AltIdentifier);
  query.ParamByName("ALT_TEXT")->SetAsString(parts.AltText);
  query.ParamByName("ALT_CODING_SCHEME")->SetAsString(parts.AltCodingScheme);
}

TCEParts DatasetParts(const THL7SrvDataSet& dataset) {
  return {dataset.FieldText("IDENTIFIER"),    dataset.FieldText("TEXT"),
          dataset.FieldText("CODING_SCHEME"), dataset.FieldText("ALT_IDENTIFIER"),
          dataset.FieldText("ALT_TEXT"),      dataset.FieldText("ALT_CODING_SCHEME")};
}

void SetKeyOrNull(TkxSQLQuery& query, const std::string& name, int32_t key) {
  if (key >= 1)
    query.ParamByName(name)->SetAsInteger(key);
  else
    query.ParamByName(name)->SetIsNull(true);
}

int32_t IntegerOrZero(TkxSQLQuery& query, const std::string& name) {
  TkxField* field = query.FieldByName(name);
  return field->IsNull() ? 0 : field->AsInteger();
}

class THL7IBX_CEMan : public THL7_IBX_DM, public virtual ICEDataQuery {
 public:
  explicit THL7IBX_CEMan(const TDataManagerSite& site) : THL7_IBX_DM(site, "HL7CE") {
    const bool normalised = DBVersion() >= NormalisedCEVersion;
    const std::string nk = normalised ? ", NORMALISED_CE_KEY, NORMALISED_ALT_CE_KEY " : " ";
    SetSQL(RetrieveQuery(), {"SELECT GUID_KEY, CREATE_DATE, IDENTIFIER, TEXT, CODING_SCHEME, "
                             "ALT_IDENTIFIER, ALT_TEXT, ALT_CODING_SCHEME" +
                                 nk,
                             "FROM HL7CE", "WHERE ( GUID_KEY = :GUID_KEY)"});
    SetSQL(
        InsertQuery(),
        {"insert into HL7CE ", "(GUID_KEY, CREATE_DATE, IDENTIFIER, TEXT, CODING_SCHEME, ",
         "ALT_IDENTIFIER, ALT_TEXT, ALT_CODING_SCHEME" +
             std::string(normalised ? ", NORMALISED_CE_KEY, NORMALISED_ALT_CE_KEY" : "") + ") ",
         "VALUES (:GUID_KEY, :CREATE_DATE, :IDENTIFIER, :TEXT, ",
         ":CODING_SCHEME, :ALT_IDENTIFIER, :ALT_TEXT, :ALT_CODING_SCHEME" +
             std::string(normalised ? ", :NORMALISED_CE_KEY, :NORMALISED_ALT_CE_KEY" : "") + ")"});
    SetSQL(DeleteQuery(),
           {"update HL7CE", "set DELETE_DATE = :DELETE_DATE", "where GUID_KEY = :GUID_KEY"});
    SetSQL(FindQuery(), {"SELECT GUID_KEY" + nk, "FROM HL7CE", "WHERE", "IDENTIFIER = :IDENTIFIER",
                         "AND TEXT = :TEXT", "AND CODING_SCHEME = :CODING_SCHEME",
                         "AND ALT_IDENTIFIER = :ALT_IDENTIFIER", "AND ALT_TEXT = :ALT_TEXT",
                         "AND ALT_CODING_SCHEME = :ALT_CODING_SCHEME", "AND DELETE_DATE IS NULL "});
    if (normalised) {
      FFindNormalised = &NewQuery();
      SetSQL(*FFindNormalised,
             {"Select GUID_KEY", "From HL7CE_Normalised", "Where Identifier = Upper(:Identifier)",
              "  And Coding_Scheme = Upper(:Coding_Scheme)"});
      FSaveNormalised = &NewQuery();
      SetSQL(*FSaveNormalised,
             {"Insert Into HL7CE_Normalised", "(GUID_KEY, Identifier, Coding_Scheme)", "Values",
              "(:GUID_KEY, Upper(:Identifier), Upper(:Coding_Scheme))"});
    }
  }

  bool CEExists(IHL7CE& ce, int32_t& key) override {
    key = 0;
    const TCEParts parts = WithSCTNames(ce);
    if (!IsAssigned(parts)) return false;
    const TFound found = Find(parts, "THL7IBX_CEMan.CEExists");
    key = found.Key;
    return found.Exists;
  }

  int32_t CESave(IHL7CE& ce) override {
    const TCEParts parts = WithSCTNames(ce);
    if (!IsAssigned(parts)) return 0;
    if (const TFound found = Find(parts, "THL7IBX_CEMan.CESave-Find"); found.Exists)
      return found.Key;
    return Insert(parts, SaveNormalisedCodes(parts), "THL7IBX_CEMan.CESave");
  }

  bool RetrieveCE(IHL7CE& ce, int32_t key) override {
    TkxSQLQuery& query = RetrieveQuery();
    query.ParamByName("GUID_KEY")->SetAsInteger(key);
    query.Open("THL7IBX_CEMan.RetrieveCE");
    const TQueryCloser closer(query);
    if (!query.NotEof()) return false;
    ce.SetIdentifier(Trim(query.FieldByName("IDENTIFIER")->AsString()));
    ce.SetText(Trim(query.FieldByName("TEXT")->AsString()));
    ce.SetNameOfCodingSystem(Trim(query.FieldByName("CODING_SCHEME")->AsString()));
    ce.SetAlternateIdentifier(Trim(query.FieldByName("ALT_IDENTIFIER")->AsString()));
    ce.SetAlternateText(Trim(query.FieldByName("ALT_TEXT")->AsString()));
    ce.SetNameOfAlternateCodingSystem(Trim(query.FieldByName("ALT_CODING_SCHEME")->AsString()));
    return true;
  }

  bool CEExistsWithNorm(IHL7CE& ce, int32_t& key, int32_t& normalisedKey,
                        int32_t& normalisedAltKey) override {
    // Needs the normalised codes of database version 46.
    if (!Normalised())
      throw Exception(
          Format("THL7IBX_CEMan.CEExistsWithNorm failed because DB Version %d is not in use",
                 {NormalisedCEVersion}));
    key = 0;
    const TCEParts parts = WithSCTNames(ce);
    if (!IsAssigned(parts)) return false;
    const TFound found = Find(parts, "THL7IBX_CEMan.CEExistsWithNorm");
    key = found.Key;
    if (!found.Exists) return false;
    normalisedKey = found.NormalisedKey;
    normalisedAltKey = found.NormalisedAltKey;
    return true;
  }

  int32_t CESaveNorm(IHL7CE& ce, int32_t& key, int32_t& normalisedAltKey) override {
    // Needs the normalised codes of database version 46.
    if (!Normalised())
      throw Exception(
          Format("THL7IBX_CEMan.CESaveNorm failed. Requires DB Version %d", {NormalisedCEVersion}));
    int32_t normalisedKey = 0;
    if (CEExistsWithNorm(ce, key, normalisedKey, normalisedAltKey)) return normalisedKey;
    const TCEParts parts = WithSCTNames(ce);
    if (!IsAssigned(parts)) return 0;
    const TNormalisedKeys codes = SaveNormalisedCodes(parts);
    key = Insert(parts, codes, "THL7IBX_CEMan.CESaveNorm");
    normalisedAltKey = codes.Alternate;
    return codes.Primary;
  }

  int32_t CENormalisedKey(IHL7CE& ce) override {
    int32_t key = 0, altKey = 0;
    return CESaveNorm(ce, key, altKey);
  }

 protected:
  // The dataset's values are stored as they stand (the mapper normalised them).
  int32_t SaveDataset(THL7SrvDataSet& dataset) override {
    const TCEParts parts = DatasetParts(dataset);
    if (const TFound found = Find(parts, "THL7IBX_CEMan.FindCE"); found.Exists) {
      if (Normalised()) {
        dataset.SetField("NORMALISED_CE_KEY", found.NormalisedKey);
        dataset.SetField("NORMALISED_ALT_CE_KEY", found.NormalisedAltKey);
      }
      return found.Key;
    }
    const TNormalisedKeys codes = SaveNormalisedCodes(parts);
    if (Normalised()) {
      dataset.SetField("NORMALISED_CE_KEY", codes.Primary);
      dataset.SetField("NORMALISED_ALT_CE_KEY", codes.Alternate);
    }
    return Insert(parts, codes, "THL7IBX_CEMan.SaveCE");
  }

  void RetrieveDataset(THL7SrvDataSet& dataset, int32_t key) override {
    RetrieveByKey(dataset, key, "THL7IBX_CEMan.RetrieveObject", true);
  }

 private:
  struct TFound {
    bool Exists = false;
    int32_t Key = 0;
    int32_t NormalisedKey = 0;
    int32_t NormalisedAltKey = 0;
  };

  bool Normalised() { return DBVersion() >= NormalisedCEVersion; }

  // Only live rows equal in all six parts (empty matches empty, not NULL).
  TFound Find(const TCEParts& parts, const std::string& tag) {
    TFound found;
    TkxSQLQuery& query = FindQuery();
    BindParts(query, parts);
    query.Open(tag);
    const TQueryCloser closer(query);
    if (!query.NotEof()) return found;
    found.Exists = true;
    found.Key = query.FieldByName("GUID_KEY")->AsInteger();
    if (Normalised()) {
      found.NormalisedKey = IntegerOrZero(query, "NORMALISED_CE_KEY");
      found.NormalisedAltKey = IntegerOrZero(query, "NORMALISED_ALT_CE_KEY");
    }
    return found;
  }

  struct TNormalisedKeys {
    int32_t Primary = 0;
    int32_t Alternate = 0;
  };

  // The normalised keys of both codes (none before version 46).
  TNormalisedKeys SaveNormalisedCodes(const TCEParts& parts) {
    if (!Normalised()) return {};
    return {SaveNormalised(parts.Identifier, parts.CodingScheme),
            SaveNormalised(parts.AltIdentifier, parts.AltCodingScheme)};
  }

  int32_t Insert(const TCEParts& parts, const TNormalisedKeys& codes, const std::string& tag) {
    CountDataChange();
    const int32_t key = NewDBObjectID();
    TkxSQLQuery& query = InsertQuery();
    query.ParamByName("GUID_KEY")->SetAsInteger(key);
    query.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    BindParts(query, parts);
    if (Normalised()) {
      SetKeyOrNull(query, "NORMALISED_CE_KEY", codes.Primary);
      SetKeyOrNull(query, "NORMALISED_ALT_CE_KEY", codes.Alternate);
    }
    query.ExecSQL(tag);
    return key;
  }

  // The normalised key of the code, inserting it when new; 0 for a code
  // without identifier or coding system.
  int32_t SaveNormalised(const std::string& identifier, const std::string& codingScheme) {
    if (!FFindNormalised) throw EAssertionFailed("FFindNormalisedCE not assigned");
    if (identifier.empty() || codingScheme.empty()) return 0;
    FFindNormalised->ParamByName("Identifier")->SetAsString(identifier);
    FFindNormalised->ParamByName("Coding_Scheme")->SetAsString(codingScheme);
    if (const int32_t found = FirstKey(*FFindNormalised, "THL7IBX_CEMan.SaveNormalised - Find");
        found != -1)
      return found;
    if (!FSaveNormalised) throw EAssertionFailed("FSaveNormalisedCE not assigned");
    const int32_t key = NewDBObjectID();
    FSaveNormalised->ParamByName("GUID_KEY")->SetAsInteger(key);
    FSaveNormalised->ParamByName("Identifier")->SetAsString(identifier);
    FSaveNormalised->ParamByName("Coding_Scheme")->SetAsString(codingScheme);
    FSaveNormalised->ExecSQL("THL7IBX_CEMan.SaveNormalised - Save");
    return key;
  }

  TkxSQLQuery* FFindNormalised = nullptr;
  TkxSQLQuery* FSaveNormalised = nullptr;
};

const TSrvFieldDef CEFields[] = {
    {"IDENTIFIER", TSrvFieldKind::Text, 180},
    {"TEXT", TSrvFieldKind::Text, 250},
    {"CODING_SCHEME", TSrvFieldKind::Text, 60},
    {"ALT_IDENTIFIER", TSrvFieldKind::Text, 180},
    {"ALT_TEXT", TSrvFieldKind::Text, 250},
    {"ALT_CODING_SCHEME", TSrvFieldKind::Text, 180},
    {"NORMALISED_CE_KEY", TSrvFieldKind::Integer, 0},
    {"NORMALISED_ALT_CE_KEY", TSrvFieldKind::Integer, 0},
};

}  // namespace

// ---------------------------------------------------------------------------
// TServerCE

TServerCE::TServerCE() {
  DefineKeyFields();
  for (const TSrvFieldDef& def : CEFields) DefineField(def.Name, def.Kind, def.Width);
}

IHL7CEPtr TServerCE::Normalise(IHL7CE& ce) {
  const TCEParts parts = PartsOf(ce);
  if (SameText(parts.AltCodingScheme, "LN"))
    return TkxInterfacedObject::Create<TDefaultCE>(
        parts.AltIdentifier, parts.AltText, "LN", parts.Identifier, parts.Text, parts.CodingScheme);
  return TkxInterfacedObject::Create<TDefaultCE>(
      parts.Identifier, parts.Text, NormaliseSNOMEDCodingSystem(parts.CodingScheme),
      parts.AltIdentifier, parts.AltText, NormaliseSNOMEDCodingSystem(parts.AltCodingScheme));
}

int32_t TServerCE::SaveCE(IHL7CE& ce, const std::string& section, bool force) {
  if (!force && !IsCEAssigned(&ce)) return 0;
  const IHL7CEPtr normal = Normalise(ce);
  const TCEParts parts = PartsOf(*normal);
  const TFieldValues values = {
      {"IDENTIFIER", parts.Identifier},      {"TEXT", parts.Text},
      {"CODING_SCHEME", parts.CodingScheme}, {"ALT_IDENTIFIER", parts.AltIdentifier},
      {"ALT_TEXT", parts.AltText},           {"ALT_CODING_SCHEME", parts.AltCodingScheme}};
  return SaveValueRow("HL7CE", values, "CE", "TServerCE.SaveCE", section);
}

IHL7CEPtr TServerCE::RetrieveCE(int32_t key) {
  if (key <= 0) return nullptr;
  if (!LocateInterbaseKey(key)) {
    GetDataManagerByName("HL7CE")->RetrieveObject(this, key);
    if (!LocateInterbaseKey(key)) return nullptr;
  }
  return TkxInterfacedObject::Create<TDefaultCE>(
      FieldText("IDENTIFIER"), FieldText("TEXT"), FieldText("CODING_SCHEME"),
      FieldText("ALT_IDENTIFIER"), FieldText("ALT_TEXT"), FieldText("ALT_CODING_SCHEME"));
}

void RegisterCodedElementManager() {
  RegisterDataManagerClasses({{"HL7CE",
                               ICEDataQuery::IID,
                               {"HL7CE", "HL7CE_NORMALISED"},
                               [](const TDataManagerSite& site) -> IInterfacePtr {
                                 return TkxInterfacedObject::Create<THL7IBX_CEMan>(site);
                               }}});
}

}  // namespace kx
