#include "server/HL7UtilManager.h"

#include "core/crypto/Encrypt.h"
#include "core/errors/ExceptionFactory.h"
#include "core/object/Registrar.h"
#include "db/DbSettings.h"
#include "server/HL7DataManager.h"
#include "server/SenderKeyRings.h"

namespace kx {

namespace {

// The name that always stands for a bare record, whatever the type says.
constexpr const char* RootKeyName = "ROOT";

class THL7IBX_UTIL : public THL7IBX_RoutingOperations, public virtual IUtilDataQuery {
 public:
  explicit THL7IBX_UTIL(const TDataManagerSite& site) : THL7IBX_RoutingOperations(site, "HL7UTIL") {
    SetSQL(FKeyByName, {"SELECT GUID_KEY FROM HL7PGPKEY",
                        "WHERE PGP_KEY_NAME = :KEY_NAME AND DELETE_DATE IS NULL"});
    SetSQL(FInsertKey,
           {"INSERT INTO HL7PGPKEY (GUID_KEY, CREATE_DATE, PGP_KEY_NAME, KEYIDA, KEYIDB,",
            "  FINGERPRINT, PUBLIC_KEY)",
            "VALUES (:GUID_KEY, :CREATE_DATE, :PGP_KEY_NAME, :KEYIDA, :KEYIDB, :FINGERPRINT,",
            "  :PUBLIC_KEY)"});
    // No statement of the base's: the manager saves and deletes nothing
    // through SaveObject or DeleteObject.
  }

  int32_t SavePGPKeyName(const std::string& keyName, int32_t keyType) override {
    if (keyName.empty()) return 0;
    if (!Database()) throw EAssertionFailed("PGP Key Query does not have a database object");
    FKeyByName.ParamByName("KEY_NAME")->SetAsString(keyName);
    const int32_t found = FirstKey(FKeyByName, "THL7IBX_UTIL.SavePGPKeyName-Find");
    if (found != -1) return found;
    if (keyName == RootKeyName) return SavePGPKey(keyName, "", "", 0, 0);
    switch (static_cast<TEncryptionType>(keyType)) {
      case etNone:
      case etPKI:
        return SavePGPKey(keyName, "", "", 0, 0);
      case etPGP:
        return SaveFromPGPRing(keyName);
      case etGNUPG:
        return SaveFromGnuPGRing(keyName);
      default:
        return 0;
    }
  }

  int32_t SavePGPKey(const std::string& keyName, const std::string& fingerprint,
                     const std::string& publicKey, uint32_t keyIDA, uint32_t keyIDB) override {
    CountDataChange();
    const int32_t key = NewDBObjectID();
    FInsertKey.ParamByName("GUID_KEY")->SetAsInteger(key);
    FInsertKey.ParamByName("CREATE_DATE")->SetAsDateTime(Now());
    FInsertKey.ParamByName("PGP_KEY_NAME")->SetAsString(keyName);
    FInsertKey.ParamByName("KEYIDA")->SetAsInt64(keyIDA);
    FInsertKey.ParamByName("KEYIDB")->SetAsInt64(keyIDB);
    FInsertKey.ParamByName("FINGERPRINT")->SetAsString(fingerprint);
    FInsertKey.ParamByName("PUBLIC_KEY")->SetAsBlobText(publicKey);
    FInsertKey.ExecSQL("THL7IBX_UTIL.SavePGPKey");
    return key;
  }

  bool FindEncryptionKey(const std::string& keyName, int32_t& key) override {
    FKeyByName.ParamByName("KEY_NAME")->SetAsString(keyName);
    key = FirstKey(FKeyByName, "THL7IBX_UTIL.FindEncryptionKey");
    return key != -1;
  }

  void PGPKeyNameFromDBKey(int32_t key, std::string& keyName) override {
    SetSQL(FGeneral, {"SELECT PGP_KEY_NAME FROM HL7PGPKEY",
                      "WHERE GUID_KEY = :GUID_KEY AND DELETE_DATE IS NULL"});
    FGeneral.ParamByName("GUID_KEY")->SetAsInteger(key);
    FGeneral.Open("THL7IBX_UTIL.PGPKeyNameFromDBKey");
    const TQueryCloser closer(FGeneral);
    keyName = FGeneral.NotEof() ? FGeneral.GetField(0).AsString() : std::string();
  }

  void RetrievePGPPublicKeyString(const std::string& keyName, std::string& publicKey) override {
    SetSQL(FGeneral, {"SELECT PUBLIC_KEY FROM HL7PGPKEY WHERE PGP_KEY_NAME = :KEY_NAME",
                      "ORDER BY GUID_KEY"});
    FGeneral.ParamByName("KEY_NAME")->SetAsString(keyName);
    FGeneral.Open("THL7IBX_UTIL.RetrievePGPPublicKeyString");
    const TQueryCloser closer(FGeneral);
    publicKey = FGeneral.NotEof() && !FGeneral.GetField(0).IsNull() ? FGeneral.GetField(0).AsText()
                                                                    : std::string();
  }

  int32_t DatabaseVersion() override {
    SetSQL(FGeneral, {"SELECT MAX(VERSION) FROM HL7VERSION"});
    FGeneral.Open("THL7IBX_UTIL.DatabaseVersion");
    const TQueryCloser closer(FGeneral);
    return FGeneral.NotEof() && !FGeneral.GetField(0).IsNull() ? FGeneral.GetField(0).AsInteger()
                                                               : 0;
  }

  TObject* UtilObject() override { return this; }

 protected:
  void PrepareQueries() override {
    THL7IBX_RoutingOperations::PrepareQueries();
    if (!FKeyByName.GetPrepared()) FKeyByName.Prepare("THL7IBX_UTIL.PrepareQueries");
  }
  int32_t SaveDataset(THL7SrvDataSet&) override {
    throw EHL7Exception("THL7IBX_UTIL.SaveObject should not be used");
  }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override {
    throw EHL7Exception("THL7IBX_UTIL.RetrieveObject should not be used");
  }

  bool RingHasKey(uint32_t keyIDA, uint32_t keyIDB) override {
    TRingKey key;
    return PGPRing()->KeyByID(keyIDA, keyIDB, key);
  }
  void AddArmouredKeys(const std::string& armouredText) override {
    PGPRing()->ImportArmouredKeys(armouredText);
  }

 private:
  IPGPKeyRingPtr PGPRing() {
    IPGPKeyRingPtr ring = RegistrarGet<IPGPKeyRing>("DEFAULT", true);
    if (!ring) ExceptionFactory().RaiseError<EHL7ConfigError>(this, "No PGP key ring available");
    return ring;
  }

  int32_t SaveFromPGPRing(const std::string& keyName) {
    const IPGPKeyRingPtr ring = PGPRing();
    TRingKey key;
    if (!ring->KeyByName(keyName, key)) {
      if (settings::DoNotRegisterZDL()) return 0;
      ExceptionFactory().RaiseError<EHL7ValidationError>(
          this, "PGPKeyName \"" + keyName +
                    "\" not found on PGP Keyring - ?PKI Key, but Key Type is stated as PGP");
    }
    const std::string armoured = ring->ExportPublicKey(key.KeyIDA, key.KeyIDB);
    return SavePGPKey(key.Name, key.Fingerprint, armoured, key.KeyIDA, key.KeyIDB);
  }

  int32_t SaveFromGnuPGRing(const std::string& keyName) {
    const IGnuPGKeyRingPtr ring = RegistrarGet<IGnuPGKeyRing>("DEFAULT", true);
    if (!ring) ExceptionFactory().RaiseError<EHL7ConfigError>(this, "No GnuPG key ring available");
    const std::string armoured = ring->ExportPublicKey(keyName);
    TRingKey key;
    ring->PublicKeyByName(keyName, key);
    return SavePGPKey(keyName, key.Fingerprint, armoured, key.KeyIDA, 0);
  }

  TkxSQLQuery& FGeneral = NewQuery();
  TkxSQLQuery& FKeyByName = NewQuery();
  TkxSQLQuery& FInsertKey = NewQuery();
};

}  // namespace

void RegisterUtilManager() {
  RegisterDataManagerClasses({{"HL7UTIL",
                               IUtilDataQuery::IID,
                               {"HL7PGPKEY", "HL7VERSION"},
                               DataManagerMaker<THL7IBX_UTIL>()}});
}

}  // namespace kx
