// Components and their owners, the logging data module, the binary file
// component, the property bag and the error list.
#include "core/object/ComponentBases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/CoreServices.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

// Records what reaches the framework log (the framework is above the core
// library; the core library reaches it only through this interface).
class TRecordingServices : public ICoreServices {
 public:
  struct TEntry {
    std::string Message, Where;
    bool BackTrace;
  };
  std::vector<TEntry> Exceptions;

  void Log(int32_t, const std::string&, const std::string&) override {}
  void LogValue(int32_t, const std::string&, int32_t) override {}
  void SendException(const std::exception& e, const std::string& where, bool backTrace) override {
    Exceptions.push_back({e.what(), where, backTrace});
  }
  void StatusText(const std::string&, bool) override {}
  void LockSettings() override {}
  void UnlockSettings() override {}
  int32_t ReadInteger(const std::string&, const std::string&, int32_t d) override { return d; }
  void EnsureStoreInteger(const std::string&, const std::string&, int32_t) override {}
  std::shared_ptr<IFramework> DefaultFramework() override { return nullptr; }
};

class TModuleFailure : public Exception {
  using Exception::Exception;
};

// A data module whose events come from the test.
class TReportModule : public TkxDataModule {
 public:
  TReportModule(TComponent* owner, TComponentNotifyEvent onCreate, TComponentNotifyEvent onDestroy)
      : TkxDataModule(owner) {
    OnCreate = std::move(onCreate);
    OnDestroy = std::move(onDestroy);
  }
};

class DataModuleLogging : public ::testing::Test {
 protected:
  void SetUp() override { InstallCoreServices(FServices); }
  void TearDown() override { InstallCoreServices(nullptr); }
  std::shared_ptr<TRecordingServices> FServices = std::make_shared<TRecordingServices>();
};

TEST_F(DataModuleLogging, CreateRunsOnceTheModuleIsComplete) {
  int created = 0;
  auto module = TComponent::Create<TReportModule>(
      [&](TObject* sender) {
        EXPECT_NE(dynamic_cast<TReportModule*>(sender), nullptr);
        ++created;
      },
      nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_TRUE(FServices->Exceptions.empty());
}

TEST_F(DataModuleLogging, FailingCreateIsLoggedAndRaisedAgain) {
  int destroyed = 0;
  auto fail = [](TObject*) { throw TModuleFailure("no database"); };
  auto destroy = [&](TObject*) { ++destroyed; };
  EXPECT_THROW(TComponent::Create<TReportModule>(fail, destroy), TModuleFailure);
  ASSERT_EQ(FServices->Exceptions.size(), 1u);
  EXPECT_EQ(FServices->Exceptions[0].Message, "no database");
  EXPECT_EQ(FServices->Exceptions[0].Where, "TReportModule.DoCreate");
  EXPECT_TRUE(FServices->Exceptions[0].BackTrace);
  EXPECT_EQ(destroyed, 0);  // a module that never came up is not destroyed as one

  // Owned by another component: the failed module is not left with the owner.
  auto owner = TComponent::Create<TComponent>();
  EXPECT_THROW(owner->CreateComponent<TReportModule>(fail, destroy), TModuleFailure);
  EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST_F(DataModuleLogging, FailingDestroyIsLoggedAndRaisedByFreeComponent) {
  auto module =
      TComponent::Create<TReportModule>(nullptr, [](TObject*) { throw TModuleFailure("busy"); });
  EXPECT_THROW(TComponent::FreeComponent(module), TModuleFailure);
  EXPECT_FALSE(module);
  ASSERT_EQ(FServices->Exceptions.size(), 1u);
  EXPECT_EQ(FServices->Exceptions[0].Where, "TReportModule.DoDestroy");

  // Released without FreeComponent (scope end), the exception is logged only.
  {
    auto other =
        TComponent::Create<TReportModule>(nullptr, [](TObject*) { throw TModuleFailure("busy"); });
  }
  EXPECT_EQ(FServices->Exceptions.size(), 2u);
}

// Records its own destruction.
class TTracedComponent : public TComponent {
 public:
  TTracedComponent(TComponent* owner, std::vector<std::string>& trace, std::string name)
      : TComponent(owner), FTrace(trace) {
    SetName(std::move(name));
  }
  ~TTracedComponent() override { FTrace.push_back(Name()); }

 private:
  std::vector<std::string>& FTrace;
};

TEST(Components, OwnerFreesItsComponentsLastCreatedFirst) {
  std::vector<std::string> trace;
  {
    auto owner = TComponent::Create<TTracedComponent>(trace, "owner");
    auto* first = owner->CreateComponent<TTracedComponent>(trace, "First");
    owner->CreateComponent<TTracedComponent>(trace, "second");
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), first);
    EXPECT_EQ(first->Owner(), owner.get());
    EXPECT_EQ(owner->FindComponent("FIRST"), first);
    EXPECT_EQ(owner->FindComponent("third"), nullptr);
    owner->BeginLoading();
    EXPECT_TRUE(first->IsLoading());
    owner->Loaded();
    EXPECT_FALSE(first->IsLoading());
  }
  EXPECT_EQ(trace, (std::vector<std::string>{"owner", "second", "First"}));
}

class TOtherBinaryFile : public TkxBinaryFile {
 public:
  using TkxBinaryFile::TkxBinaryFile;
};

TEST(BinaryFile, NameLoadsTheFileUnlessLoading) {
  test::TTempFolder folder;
  const std::string path = folder.File("x.bin");
  test::WriteFileBytes(path, std::string("\x00\x01\xFFpayload", 10));

  auto file = TComponent::Create<TkxBinaryFile>();
  file->SetBinaryName(path);
  EXPECT_EQ(file->BinaryName(), "x.bin");
  EXPECT_EQ(BinaryFileToString(*file), std::string("\x00\x01\xFFpayload", 10));

  // While the form is being read, the name is kept and nothing is loaded.
  auto loading = TComponent::Create<TkxBinaryFile>();
  loading->BeginLoading();
  loading->SetBinaryName("C:\\data\\x.bin");
  EXPECT_EQ(loading->BinaryName(), "x.bin");
  EXPECT_EQ(loading->Size(), 0);

  // A name whose file does not exist keeps the data; an empty one frees it.
  file->SetBinaryName(folder.File("missing.bin"));
  EXPECT_EQ(file->BinaryName(), "missing.bin");
  EXPECT_EQ(file->Size(), 10);
  file->SetBinaryName("");
  EXPECT_EQ(file->BinaryName(), "");
  EXPECT_EQ(file->Size(), 0);

  EXPECT_THROW(file->LoadFromFile(folder.File("missing.bin")), EFOpenError);
}

TEST(BinaryFile, StreamsAndFiles) {
  auto file = TComponent::Create<TkxBinaryFile>();
  TStringStream source("skip-kept bytes");
  source.SetPosition(5);
  file->LoadFromStream(source);
  EXPECT_EQ(file->Data(), "kept bytes");  // from the position on, nothing more

  TStringStream target;
  file->SaveToStream(target);
  EXPECT_EQ(target.DataString(), "kept bytes");

  test::TTempFolder folder;
  test::WriteFileBytes(folder.File("out.bin"), "old and longer content");
  SaveBinaryFileToFile(*file, folder.File("out.bin"));
  EXPECT_EQ(ReadFileToString(folder.File("out.bin")), "kept bytes");

  auto empty = TComponent::Create<TkxBinaryFile>();
  TStringStream nothing;
  empty->SaveToStream(nothing);
  EXPECT_EQ(nothing.Size(), 0);
}

TEST(BinaryFile, EqualityAndStoredData) {
  auto make = [](const std::string& data) {
    auto file = TComponent::Create<TkxBinaryFile>();
    TStringStream stream(data);
    file->LoadFromStream(stream);
    return file;
  };
  auto a = make("same"), b = make("same"), c = make("diff"), empty1 = make(""), empty2 = make("");
  auto other = TComponent::Create<TOtherBinaryFile>();
  TStringStream same("same");
  other->LoadFromStream(same);

  EXPECT_TRUE(a->Equals(*b));
  EXPECT_FALSE(a->Equals(*c));
  EXPECT_TRUE(empty1->Equals(*empty2));
  EXPECT_FALSE(a->Equals(*empty1));
  EXPECT_FALSE(empty1->Equals(*a));
  EXPECT_FALSE(a->Equals(*other));  // another class

  EXPECT_TRUE(a->StoresData(nullptr));
  EXPECT_FALSE(empty1->StoresData(nullptr));
  EXPECT_FALSE(a->StoresData(b.get()));  // inherited form with the same bytes
  EXPECT_TRUE(a->StoresData(c.get()));
  EXPECT_TRUE(empty1->StoresData(a.get()));
  EXPECT_FALSE(empty1->StoresData(empty2.get()));
}

TEST(SmallContainers, PropertyBag) {
  std::shared_ptr<IInterface> object = TkxInterfacedObject::Create<TPropertyBag>();
  auto bag = Supports<IPropertyBag>(object);
  ASSERT_TRUE(bag);
  bag->Properties().Add("CAPTION=Results");
  EXPECT_EQ(&bag->Properties(), &bag->Properties());
  EXPECT_EQ(bag->Properties().Values("CAPTION"), "Results");
  EXPECT_EQ(bag->Properties().Values("KeyName"), "");
}

TEST(SmallContainers, ErrorList) {
  TkxErrorList list;
  list.Add("first", 2);
  list.Add("second", 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).Message, "first");
  EXPECT_EQ(list.Items(0).Kind, 2);
  EXPECT_EQ(list.Items(1).Message, "second");
  EXPECT_THROW(list.Items(2), EListError);
  EXPECT_THROW(list.Items(-1), EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace kx
