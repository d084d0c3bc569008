// The service and message-level HL7 interfaces: objects that travel with HL7
// data or serve it (observation editing metadata, order-entry flags,
// scheduling resources, staff and parameter lists, terminology queries,
// identity matching, query audit records, table-row adapters, drug-database
// rows) and the views of whole messages. Operations in declaration order;
// indexes count from 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hl7/HL7SegmentsIntf.h"
#include "platform/DateTime.h"

namespace kx {

#define KX_HL7_SERVICE_ID(Intf) static constexpr TGUID IID = HL7CatalogueIID(#Intf);

// ---- Observation and order objects

// The suffix that tells apart observations sharing one identifier.
class IOBXSuffix : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IOBXSuffix)
  virtual std::string GetObservationIDSuffix() = 0;
  virtual void SetObservationIDSuffix(const std::string& Value) = 0;
};

// The editing metadata an observation carries.
class IOBXEditor : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IOBXEditor)
  virtual std::string getEdit_ClassName() = 0;
  virtual std::string getEdit_ValueType(int32_t Index) = 0;
  virtual IHL7CEPtr getEdit_ValueChoices(int32_t Index) = 0;
  virtual IHL7CEPtr getEdit_UnitChoices(int32_t Index) = 0;
  virtual std::string getEdit_Snomed_Options(int32_t Index) = 0;
  virtual std::string getEdit_DecimalPlaces() = 0;
  virtual std::string getEdit_MinDatemask() = 0;
  virtual std::string getEdit_MaxDatemask() = 0;
  virtual std::string getEdit_ArchetypeChoices(int32_t Index) = 0;
  virtual std::string getEdit_OriginalValue() = 0;
  virtual std::string getEdit_Options(int32_t Index) = 0;
  virtual std::string getEdit_Version() = 0;
  virtual std::string getEdit_LastEditor() = 0;
  virtual void setEdit_ClassName(const std::string& Value) = 0;
  virtual void setEdit_ValueType(int32_t Index, const std::string& Value) = 0;
  virtual void setEdit_ValueChoices(int32_t Index, const IHL7CEPtr& Value) = 0;
  virtual void setEdit_UnitChoices(int32_t Index, const IHL7CEPtr& Value) = 0;
  virtual void setEdit_Snomed_Options(int32_t Index, const std::string& Value) = 0;
  virtual void setEdit_DecimalPlaces(const std::string& Value) = 0;
  virtual void setEdit_MinDatemask(const std::string& Value) = 0;
  virtual void setEdit_MaxDatemask(const std::string& Value) = 0;
  virtual void setEdit_ArchetypeChoices(int32_t Index, const std::string& Value) = 0;
  virtual void setEdit_OriginalValue(const std::string& Value) = 0;
  virtual void setEdit_Options(int32_t Index, const std::string& Value) = 0;
  virtual void setEdit_Version(const std::string& Value) = 0;
  virtual void setEdit_LastEditor(const std::string& Value) = 0;
  virtual int32_t Edit_ValueType_count() = 0;
  virtual int32_t Edit_ValueChoices_count() = 0;
  virtual int32_t Edit_UnitChoices_count() = 0;
  virtual int32_t Edit_Snomed_Options_count() = 0;
  virtual int32_t Edit_ArchetypeChoices_count() = 0;
  virtual int32_t Edit_Options_count() = 0;
  virtual IHL7StringListPtr GetEdit_ValueType_List() = 0;
  virtual IHL7CEListPtr GetEdit_ValueChoices_List() = 0;
  virtual IHL7CEListPtr GetEdit_UnitChoices_List() = 0;
  virtual IHL7StringListPtr GetEdit_Snomed_Options_List() = 0;
  virtual IHL7StringListPtr GetEdit_ArchetypeChoices_List() = 0;
  virtual std::string GetEdit_HasDateField() = 0;
  virtual IHL7StringListPtr GetEdit_Options_List() = 0;
  virtual void SetEdit_HasDateField(const std::string& Value) = 0;
};

// The stored text of an observation's first value, escapes left as written:
// what a display falls back on when decoding the value fails.
class IOBXRawValue : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IOBXRawValue)
  virtual std::string GetRawValue() = 0;
};

// Order-entry flags of an order.
class IOBROrders : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IOBROrders)
  virtual bool GetCervical_Smear() = 0;
  virtual void SetCervical_Smear(bool Value) = 0;
  virtual std::string GetCervical_Smear_Site() = 0;
  virtual void SetCervical_Smear_Site(const std::string& Value) = 0;
  virtual std::string GetCervical_Smear_Appearance() = 0;
  virtual void SetCervical_Smear_Appearance(const std::string& Value) = 0;
  virtual bool GetCervical_Smear_IUCD() = 0;
  virtual void SetCervical_Smear_IUCD(bool Value) = 0;
  virtual bool GetCervical_Smear_Abnormal_Bleeding() = 0;
  virtual void SetCervical_Smear_Abnormal_Bleeding(bool Value) = 0;
  virtual bool GetCervical_Smear_Postnatal() = 0;
  virtual void SetCervical_Smear_Postnatal(bool Value) = 0;
  virtual bool GetCervical_Smear_Post_Menopausal() = 0;
  virtual void SetCervical_Smear_Post_Menopausal(bool Value) = 0;
  virtual bool GetPregnant() = 0;
  virtual void SetPregnant(bool Value) = 0;
  virtual std::string GetPregnant_LNMP() = 0;
  virtual void SetPregnant_LNMP(const std::string& Value) = 0;
  virtual int32_t GetPregnant_Gestational_Age_Weeks() = 0;
  virtual void SetPregnant_Gestational_Age_Weeks(int32_t Value) = 0;
  virtual bool GetDanger_Codes(const std::string& Code) = 0;
  virtual void SetDanger_Codes(const std::string& Code, bool Value) = 0;
  virtual bool GetFasting() = 0;
  virtual void SetFasting(bool Value) = 0;
  virtual bool GetHormonal_Therapy() = 0;
  virtual void SetHormonal_Therapy(bool Value) = 0;
  virtual bool GetRadioTherapy() = 0;
  virtual void SetRadioTherapy(bool Value) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual std::shared_ptr<TStrings> GetDanger_Code_List() = 0;
  virtual std::string GetHeight_cm() = 0;
  virtual std::string GetWeight_kg() = 0;
  virtual void SetHeight_cm(const std::string& Value) = 0;
  virtual void SetWeight_kg(const std::string& Value) = 0;
};

// The common view of the scheduling resource segments AIG, AIL, AIP and AIS.
class IAIX : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IAIX)
  virtual bool Equals(const IInterfacePtr& Other) = 0;
  virtual TAIXType AIXType() = 0;
};

// ---- Lists and rows

class ISTFList : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(ISTFList)
  virtual ISTFPtr GetSTF(int32_t Index) = 0;
  virtual int32_t Add(const ISTFPtr& STF) = 0;
  virtual int32_t Count() = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual int32_t Indexof(const std::string& IDNumber) = 0;
  virtual std::string OVToProviderNumber(const std::string& PractitionerNumber) = 0;
  virtual std::string ProviderNumberToOV(const std::string& ProviderNumber) = 0;
  virtual void SetSTF(int32_t Index, const ISTFPtr& STF) = 0;
};

class IPRDList : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IPRDList)
  virtual IPRDPtr Add() = 0;
  virtual IPRDPtr GetItem(int32_t Index) = 0;
  virtual void Clear() = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual int32_t Getcount() = 0;
};

class IParamPrint : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IParamPrint)
  virtual IHL7EIPtr GetEI() = 0;
  virtual int32_t GetSID() = 0;
  virtual IHL7XCNPtr GetSXCN() = 0;
  virtual void SetSID(int32_t Value) = 0;
  virtual void SetSXCN(const IHL7XCNPtr& Value) = 0;
  virtual void SetEI(const IHL7EIPtr& Value) = 0;
};
using IParamPrintPtr = std::shared_ptr<IParamPrint>;

class IParamPrintList : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IParamPrintList)
  virtual IParamPrintPtr Add() = 0;
  virtual IParamPrintPtr GetItem(int32_t Index) = 0;
  virtual void Clear() = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual int32_t Getcount() = 0;
};

// A table of rows: one RDF with its RDT rows.
class IRDTAdapter : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IRDTAdapter)
  virtual void Add(const IRDTPtr& Row) = 0;
  virtual void Clear() = 0;
  virtual IRDFPtr GetRDF() = 0;
  virtual IRDTPtr GetRDT(int32_t Index) = 0;
  virtual int32_t GetRowCount() = 0;
  virtual int32_t GetSortPosition() = 0;
  virtual bool GetReverse() = 0;
  virtual IERRPtr GetERR() = 0;
  virtual void SetRDF(const IRDFPtr& Value) = 0;
  virtual void SetRDT(int32_t Index, const IRDTPtr& Row) = 0;
  virtual void SetSortPosition(int32_t Value) = 0;
  virtual void SetReverse(bool Value) = 0;
  virtual void Sort(int32_t FieldIndex, bool CheckIfIsNumberColumn) = 0;
};

// One row of a drug-product lookup.
class IMims_Product_Lookup_Results : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMims_Product_Lookup_Results)
  virtual std::string cmpabbrev() = 0;
  virtual std::string forms() = 0;
  virtual std::string generics() = 0;
  virtual std::string mancode() = 0;
  virtual std::string prodcode() = 0;
  virtual std::string product() = 0;
  virtual std::string SnomedExpression() = 0;
};

// One active-ingredient row of a drug-database result.
class IMims_AB_ACTIVECOMPOSITION : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMims_AB_ACTIVECOMPOSITION)
  virtual std::string ActiveCompositionSort() = 0;
  virtual std::string AdditionalInformation() = 0;
  virtual std::string AMTCode() = 0;
  virtual std::string asAdditionalInformation() = 0;
  virtual std::string asGenericCode() = 0;
  virtual std::string asNominalStrength() = 0;
  virtual std::string asStrengthUnitCode() = 0;
  virtual std::string formcode() = 0;
  virtual std::string GenericCode() = 0;
  virtual std::string GenericName() = 0;
  virtual std::string ItemCode() = 0;
  virtual std::string MaximumStrength() = 0;
  virtual std::string NominalStrength() = 0;
  virtual std::string packcode() = 0;
  virtual std::string PerVolume() = 0;
  virtual std::string PerVolumeUnitCode() = 0;
  virtual std::string prodcode() = 0;
  virtual std::string SnomedCTCode() = 0;
  virtual std::string StrengthQualifier() = 0;
  virtual std::string StrengthUnitChoice() = 0;
};

// One streamlined-authority indication of a PBS item.
class IMims_SUPP_StreamlinedAuthority : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMims_SUPP_StreamlinedAuthority)
  virtual std::string PBSCode() = 0;
  virtual std::string DateRequired() = 0;
  virtual std::string IndicationText() = 0;
  virtual std::string TextRequired() = 0;
};

// The pregnancy category and texts of one generic.
class IMims_PregnancyText : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMims_PregnancyText)
  virtual std::string ADECText() = 0;
  virtual std::string Gencode() = 0;
  virtual std::string GeneralText() = 0;
  virtual std::string Generic() = 0;
  virtual std::string PregnancyCategory() = 0;
};

// ---- Terminology query

class ISMQualifier : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(ISMQualifier)
  virtual std::string RelationshipTo() = 0;
  virtual std::string RelationShip() = 0;
  virtual bool Wanted() = 0;
};
using ISMQualifierPtr = std::shared_ptr<ISMQualifier>;

class IsmRelationOf : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IsmRelationOf)
  virtual std::string GetConceptID() = 0;
  virtual bool GetNegate() = 0;
  virtual std::string HashString() = 0;
  virtual void SetConceptID(const std::string& Value) = 0;
  virtual void SetNegate(bool Value) = 0;
};
using IsmRelationOfPtr = std::shared_ptr<IsmRelationOf>;

class ISMQuery : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(ISMQuery)
  virtual std::string GetParentTopLevelConcept() = 0;
  virtual void AddChildof(const std::string& ConceptID, bool Negate) = 0;
  virtual void AddParentof(const std::string& ConceptID, bool Negate) = 0;
  virtual void AddQualifierCriteria(bool Wanted, const std::string& RelationShipID,
                                    const std::string& RelationShipToID) = 0;
  virtual int32_t ChildOfCount() = 0;
  virtual void ClearQualifiers() = 0;
  virtual std::shared_ptr<ISMQuery> Clone() = 0;
  virtual IsmRelationOfPtr GetChildOf(int32_t Index) = 0;
  virtual std::shared_ptr<TStrings> GetDescriptionTypes() = 0;
  virtual bool GetIncludeOutDatedConcepts() = 0;
  virtual int32_t GetMaxMatches() = 0;
  virtual IsmRelationOfPtr GetParentOf(int32_t Index) = 0;
  virtual ISMQualifierPtr GetQualifier(int32_t Index) = 0;
  virtual bool GetRetrieveMinimalSet() = 0;
  virtual std::string GetSearchString() = 0;
  virtual bool GetWantPrimitive() = 0;
  virtual std::string HashValue() = 0;
  virtual bool HaveNonStringSearchParameters() = 0;
  virtual bool HaveWhereClause() = 0;
  virtual int32_t ParentofCount() = 0;
  virtual int32_t QualifierCount() = 0;
  virtual std::string Rawhash() = 0;
  virtual void SetIncludeOutDatedConcepts(bool Value) = 0;
  virtual void SetMaxMatches(int32_t Value) = 0;
  virtual void SetSearchString(const std::string& Value) = 0;
  virtual void SetParentTopLevelConcept(const std::string& Value) = 0;
  virtual void SetRetrieveMinimalSet(bool Value) = 0;
  virtual void SetWantPrimitive(bool Value) = 0;
  virtual bool SQLiteAble() = 0;
  // Writes the query into a QRD segment.
  virtual void WriteToQRD(const IQRDPtr& QRD) = 0;
};

// ---- Patient identity and audit

// The field-by-field result of comparing a stored patient with a searched one.
class IXPNMatchScorer : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IXPNMatchScorer)
  virtual TFieldMatchType GetDOB() = 0;
  virtual TFieldMatchType GetDVANumber() = 0;
  virtual TFieldMatchType GetFirstname() = 0;
  virtual TFieldMatchType GetLocalID() = 0;
  virtual TFieldMatchType GetMedicareNo() = 0;
  virtual TFieldMatchType GetPhoneNumber() = 0;
  virtual int32_t GetPIDKey() = 0;
  virtual TFieldMatchType GetPostCode() = 0;
  virtual TFieldMatchType GetSecondName() = 0;
  virtual TFieldMatchType GetSurname() = 0;
  virtual int32_t GetXPNKey() = 0;
  virtual int32_t MatchScore() = 0;
  virtual std::string MatchString() = 0;
  virtual void SetDOB(TFieldMatchType Value) = 0;
  virtual void SetDVANumber(TFieldMatchType Value) = 0;
  virtual void SetFirstname(TFieldMatchType Value) = 0;
  virtual void SetLocalID(TFieldMatchType Value) = 0;
  virtual void SetMedicareNo(TFieldMatchType Value) = 0;
  virtual void SetPhoneNumber(TFieldMatchType Value) = 0;
  virtual void SetPostCode(TFieldMatchType Value) = 0;
  virtual void SetSecondName(TFieldMatchType Value) = 0;
  virtual void SetSurname(TFieldMatchType Value) = 0;
};
using IXPNMatchScorerPtr = std::shared_ptr<IXPNMatchScorer>;

// The searched identity.
class IIdentityParams : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IIdentityParams)
  virtual void CalculateMatchScore(const IRDTPtr& Row, const IXPNMatchScorerPtr& Scorer) = 0;
  virtual IHL7XPNListPtr GetAliasNames() = 0;
  virtual std::string GetdbDOB() = 0;
  virtual std::string GetdbFIRSTNAME() = 0;
  virtual std::string GetdbSECONDNAME() = 0;
  virtual std::string GetdbSURNAME() = 0;
  virtual std::string GetDOB() = 0;
  virtual std::string GetDVANumber() = 0;
  virtual std::shared_ptr<TStrings> GetIndividualHealthcareIdentifier() = 0;
  virtual std::shared_ptr<TStrings> GetMedicareNumbers() = 0;
  virtual std::string GetMyServerID() = 0;
  virtual std::shared_ptr<TStrings> GetPensionNumbers() = 0;
  virtual std::shared_ptr<TStrings> GetPersonalPhoneNumbers() = 0;
  virtual std::shared_ptr<TStrings> GetPostCodes() = 0;
  virtual std::shared_ptr<TStrings> GetReferringProviderNumbers() = 0;
  virtual std::string GetSex() = 0;
  virtual IHL7CXListPtr GetTrustedCXID() = 0;
  virtual std::shared_ptr<TStrings> GetURNumbers() = 0;
  virtual IHL7XPNPtr GetXPN() = 0;
  virtual std::string MedicareNo() = 0;
  virtual void SetDOB(const std::string& Value) = 0;
  virtual void SetDVANumber(const std::string& Value) = 0;
  virtual void SetMyServerID(const std::string& Value) = 0;
  virtual void SetSex(const std::string& Value) = 0;
};

class IAuditResult : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IAuditResult)
  virtual IHL7EIPtr GetEI() = 0;
};

class IAuditPatient : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IAuditPatient)
  virtual std::string GetXPNKey() = 0;
};

// One audited query.
class IAuditRecord : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IAuditRecord)
  virtual std::string GetMessageType() = 0;
  virtual std::string GetTriggerEvent() = 0;
  virtual std::string GetQueryID() = 0;
  virtual int32_t GetUserKey() = 0;
  virtual char GetActionCode() = 0;
  virtual TDateTime GetQueryDateTime() = 0;
  virtual std::shared_ptr<IAuditResult> GetResult(int32_t Index) = 0;
  virtual int32_t GetResultCount() = 0;
  virtual std::shared_ptr<IAuditResult> AddResult() = 0;
  virtual std::shared_ptr<IAuditPatient> AddPatient() = 0;
  virtual int32_t GetPatientCount() = 0;
  virtual std::shared_ptr<IAuditPatient> GetPatient(int32_t Index) = 0;
};

// ---- Services and message-level views. Their implementing parts declare
// their further operations; what every implementation answers is here.

class IPGPKeys : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IPGPKeys)
};
class IHL7Encrypt : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IHL7Encrypt)
};
class IHL7DataManagerCore : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IHL7DataManagerCore)
};
class IOBXSequence : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IOBXSequence)
};
class IMESSAGE_ORX : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMESSAGE_ORX)
  virtual std::string GetMessageType() = 0;
};
class IMESSAGE_ORU : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMESSAGE_ORU)
};
class IMESSAGE_RXO : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMESSAGE_RXO)
  virtual IORCPtr GetRXO_ORC() = 0;
  virtual IOBXPtr GetRXO_OBX() = 0;
  virtual int32_t GetRXO_OBXCount() = 0;
  virtual int32_t GetRXO_OBXIndex() = 0;
  virtual void SetRXO_OBXIndex(int32_t Value) = 0;
};
class IMESSAGE_OBR : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMESSAGE_OBR)
};
class IMESSAGE_ORM : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMESSAGE_ORM)
};
class IMESSAGE_MIMS_DRUG_IMAGES : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMESSAGE_MIMS_DRUG_IMAGES)
};
class IMESSAGE_MIMS_ABBREV_DRUG : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMESSAGE_MIMS_ABBREV_DRUG)
};
class IMESSAGE_MIMS_FULL_DRUG : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMESSAGE_MIMS_FULL_DRUG)
};
class IMESSAGE_MDM : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMESSAGE_MDM)
};
class IMESSAGE_REF : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IMESSAGE_REF)
  virtual int32_t GetPIDCount() = 0;
  virtual int32_t GetPIDIndex() = 0;
  virtual void SetPIDIndex(int32_t Value) = 0;
  virtual int32_t GetOBRCount() = 0;
  virtual int32_t GetOBRIndex() = 0;
  virtual void SetOBRIndex(int32_t Value) = 0;
};
class IOVMedications : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IOVMedications)
};
class IOVAllergies : public virtual IInterface {
 public:
  KX_HL7_SERVICE_ID(IOVAllergies)
};

#undef KX_HL7_SERVICE_ID

using IOBXSuffixPtr = std::shared_ptr<IOBXSuffix>;
using IOBXEditorPtr = std::shared_ptr<IOBXEditor>;
using IOBXRawValuePtr = std::shared_ptr<IOBXRawValue>;

}  // namespace kx
