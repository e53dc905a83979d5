// The COM+ catalogue collector: reports of the listed applications that the
// catalogue holds (any letter case), their exact lines and RTF files, the
// option switched off, an application whose properties cannot be read, and
// a catalogue that cannot be read at all.

#include "collect/system/complus_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "collect/system/complus_report.h"
#include "log/rtf_writer.h"
#include "platform/error.h"
#include "platform/forwarding.h"
#include "tests/support/platform_with.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Three applications chosen for contrast. The first is in lower case while its report is titled
// "Zelvant Sync", has every optional part, and gives users for only one of its two roles.
// Measurement has no Roles or Components, and its Authentication of 9 has no text. The last one is
// not among the names the collector looks for, so it must leave no trace.
constexpr char kCatalogue[] =
    "[Application: zelvant sync]\n"
    "Key = {11111111-0000-0000-0000-000000000001}\n"
    "Identity = WS-TEST\\svc-zelvant\n"
    "Authentication = 4\n"
    "ImpersonationLevel = 3\n"
    "AccessChecksLevel = 1\n"
    "RunForever = true\n"
    "ShutdownAfter = 3\n"
    "CRMEnabled = true\n"
    "ApplicationAccessChecksEnabled = true\n"
    "Roles = Administrators; Readers\n"
    "Components = Zelvant.Sync.Server; Zelvant.Sync.Agent\n"
    "\n"
    "[Role: zelvant sync / Administrators]\n"
    "Users = WS-TEST\\admin; WS-TEST\\user\n"
    "\n"
    "[Component: zelvant sync / Zelvant.Sync.Server]\n"
    "ComponentAccessChecksEnabled = true\n"
    "[Component: zelvant sync / Zelvant.Sync.Agent]\n"
    "ComponentAccessChecksEnabled = false\n"
    "\n"
    "[Application: Measurement]\n"
    "Identity = Interactive User\n"
    "Authentication = 9\n"
    "ImpersonationLevel = 0\n"
    "AccessChecksLevel = 0\n"
    "RunForever = false\n"
    "ShutdownAfter = 15\n"
    "CRMEnabled = false\n"
    "ApplicationAccessChecksEnabled = false\n"
    "\n"
    "[Application: Other Vendor App]\n"
    "Identity = x\n";

// Flags appear as numbers, so RunForever = true ends its line with [-1]. Because it is set,
// ShutdownAfter = 3 is not mentioned. Readers has no section of its own in the catalogue, and so
// no user lines follow it.
const std::vector<std::string> kSyncReport = {
    "Zelvant Sync",
    "Пользователь, от имени которого запускается приложение: WS-TEST\\svc-zelvant",
    "Authentication Level for Calls (Уровень проверки подлинности): Packet (Пакет) [4]",
    "Impersonation Level  (Уровень олицетворения):_____________ Impersonate (Олицетворение) [3]",
    "Уровень безопасности: Проверка доступа на уровне процесса и на уровне компонента [1]",
    "Завершение серверного процесса: Не останавливать при ожидании [-1]",
    "Включить компенсирующие диспетчеры ресурсов [-1]",
    "[+] Установлена принудительная проверка доступа на уровне приложения",
    "Role: Administrators",
    "    WS-TEST\\admin",
    "    WS-TEST\\user",
    "Role: Readers",
    "Компоненты: ",
    "Zelvant.Sync.Server",
    "    [+] Установлена принудительная проверка доступа на уровне компонента Zelvant.Sync.Server",
    "Zelvant.Sync.Agent",
    "    [-] Принудительная проверка доступа на уровне компонента Zelvant.Sync.Agent не "
    "установлена",
};

// The opposite branches: Authentication 9 leaves its line empty after the colon, the line on
// compensating resource managers is absent because CRMEnabled is false, and no Role lines appear.
// The shutdown line shows the 15 minutes, but its [0] is the value of RunForever.
const std::vector<std::string> kMeasurementReport = {
    "Measurement",
    "Пользователь, от имени которого запускается приложение: Interactive User",
    "Authentication Level for Calls (Уровень проверки подлинности): ",
    "Impersonation Level  (Уровень олицетворения):_____________ Default (По умолчанию) [0]",
    "Уровень безопасности: Проверка доступа только на уровне процесса [0]",
    "Завершение серверного процесса при ожидании более: 15 мин. [0]",
    "[-] Принудительная проверка доступа на уровне приложения отключена",
    "Компоненты: ",
};

// Counts the catalogue objects created.
class CountingComPlus : public ComPlusWrapper {
 public:
  using ComPlusWrapper::ComPlusWrapper;
  // Counts the attempt before forwarding it, so a creation that fails is counted as well.
  Status CreateCatalog(std::unique_ptr<ComPlusCatalog>* catalog) override {
    ++created;
    return ComPlusWrapper::CreateCatalog(catalog);
  }
  int created = 0;
};

// Runs the collector on a simulated machine whose COM+ interface is wrapped by the counter, the
// rest of the platform being that of the machine. A test calls Open before it touches any other
// member, since the pointers are null until then.
class ComPlusTest : public ::testing::Test {
 protected:
  // The catalogue file goes into the profile before the machine is built from it. May be called
  // again within one test, as the unreadable catalogue cases do; the workspace can then exist
  // already, which is why kAlreadyExists is accepted.
  void Open(const std::string& catalogue) {
    if (!catalogue.empty()) {
      kvtest::WriteHostFile(builder_.profile_dir() + "/complus.ini", catalogue);
    }
    machine_ = builder_.Open();
    ASSERT_NE(machine_, nullptr);
    Platform& p = machine_->platform();
    complus_ = std::make_unique<CountingComPlus>(p.complus);
    // Only the COM+ part is replaced, so file operations of the collector and of the checks reach
    // the same simulated disk.
    platform_ = std::make_unique<Platform>(kvtest::PlatformWith(p, {.complus = complus_.get()}));
    tc_ = std::make_unique<kvtest::TestContext>(*platform_);
    const Status made = p.files.CreateDirectory(tc_->ctx().Workspace());
    ASSERT_TRUE(made.ok() || made.code() == Status::Code::kAlreadyExists) << made.ToString();
  }

  // The RTF our writer makes of these blue lines.
  std::string ExpectedRtf(const std::vector<std::string>& lines) {
    // Uses the writer and colour table of the program itself, so the comparison covers which lines
    // are written, their order and their colour, but not whether the RTF encoding as such is
    // right.
    RtfWriter writer(platform_->codepages, LogColorTable());
    for (const std::string& line : lines) {
      writer.AddParagraph(line, static_cast<size_t>(LogColor::kBlue), false);
    }
    return writer.Finish();
  }

  // Any failed read gives "<missing>", a text that no RTF file equals, so tests can check for
  // absence with a plain comparison.
  std::string WorkspaceBytes(const std::string& name) {
    std::string bytes;
    const Status s = platform_->files.ReadFileBytes(tc_->ctx().WorkspaceFile(name), &bytes);
    return s.ok() ? bytes : "<missing>";
  }

  // Declared in order of dependence: the platform points to the counting wrapper, which wraps a
  // part of the machine, and the context uses the platform. Members are destroyed in reverse, so
  // each goes before what it refers to.
  kvtest::MachineBuilder builder_;
  std::unique_ptr<SimulatedMachine> machine_;
  std::unique_ptr<CountingComPlus> complus_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<kvtest::TestContext> tc_;
};

TEST_F(ComPlusTest, ReportsTheListedApplicationsTheCatalogueHolds) {
  Open(kCatalogue);
  // Debug mode adds the closing blank line and "... + COM+ ..." to the log; without it the log
  // ends at the last report line, as the next test shows.
  tc_->log.SetDebugMode(true);

  CollectComPlusApplications(tc_->ctx());

  EXPECT_THAT(tc_->LogLines(), ElementsAre("", "Мой компьютер / Приложения COM+ :",
                                           "Данные по \"Zelvant Sync\" ---> \"Zelvant Sync.rtf\"",
                                           "Данные по \"Measurement\" ---> \"Measurement.rtf\"", "",
                                           "... + COM+ ..."));
  // Paragraph 0 is the blank line, so index 1 is the heading.
  EXPECT_EQ(tc_->log.paragraphs()[1].color, LogColor::kBlue);
  // The log line shows the file name with a blank, while the file on disk has an underscore in its
  // place.
  EXPECT_EQ(WorkspaceBytes("Zelvant_Sync.rtf"), ExpectedRtf(kSyncReport));
  EXPECT_EQ(WorkspaceBytes("Measurement.rtf"), ExpectedRtf(kMeasurementReport));
  std::vector<DirEntry> entries;
  ASSERT_TRUE(platform_->files.ListDirectory(tc_->ctx().Workspace(), &entries).ok());
  std::vector<std::string> rtf;
  for (const DirEntry& e : entries) {
    // Kvinta!.rtf is left out so that the list holds application reports only. The exact match
    // then shows that the unlisted application got none.
    if (e.name.find(".rtf") != std::string::npos && e.name != "Kvinta!.rtf") rtf.push_back(e.name);
  }
  EXPECT_THAT(rtf, ::testing::UnorderedElementsAre("Zelvant_Sync.rtf", "Measurement.rtf"));
}

// Absent names are passed over in silence: there is no line to say that an application was not
// found. The count shows that each name is looked up with a catalogue object of its own, so a
// change to the list of names changes this number.
TEST_F(ComPlusTest, NoListedApplicationGivesOnlyTheHeading) {
  Open("[Application: Other Vendor App]\nIdentity = x\n");
  CollectComPlusApplications(tc_->ctx());
  EXPECT_THAT(tc_->LogLines(), ElementsAre("", "Мой компьютер / Приложения COM+ :"));
  EXPECT_EQ(complus_->created, 8);  // one catalogue object per name
}

// A count of zero shows that the option is tested before the first lookup. The debug line is still
// written, so the early exit also passes through the end of the collector.
TEST_F(ComPlusTest, OptionOffWritesTheXLineAndNeverOpensTheCatalogue) {
  Open(kCatalogue);
  tc_->settings.Set(Option::kComPlus, false);
  tc_->log.SetDebugMode(true);
  CollectComPlusApplications(tc_->ctx());
  EXPECT_THAT(tc_->LogLines(),
              ElementsAre("",
                          "[X] Не могу собрать \"Мой компьютер / Приложения COM+\", не "
                          "активна настройка",
                          "", "... + COM+ ..."));
  EXPECT_EQ(complus_->created, 0);
}

// The report is complete in memory before anything is written: the four readable properties of
// Measurement leave no partial file. The error is caught for each application, so the one after it
// is still reported. Zelvant BPM gives its flags as 0 and 1, which are accepted like true and
// false.
TEST_F(ComPlusTest, UnreadablePropertyEndsThatReportOnly) {
  // Measurement lacks RunForever; Zelvant BPM after it is complete.
  Open(
      "[Application: Measurement]\n"
      "Identity = a\nAuthentication = 1\nImpersonationLevel = 1\nAccessChecksLevel = 0\n"
      "[Application: Zelvant BPM]\n"
      "Identity = b\nAuthentication = 2\nImpersonationLevel = 2\nAccessChecksLevel = 1\n"
      "RunForever = 0\nShutdownAfter = 3\nCRMEnabled = 0\nApplicationAccessChecksEnabled = 1\n");

  CollectComPlusApplications(tc_->ctx());

  EXPECT_THAT(tc_->LogLines(),
              ElementsAre("", "Мой компьютер / Приложения COM+ :",
                          "Данные по \"Measurement получить не удалось. ComPlusError ошибка с "
                          "сообщением : Неизвестное свойство RunForever.",
                          "Данные по \"Zelvant BPM\" ---> \"Zelvant BPM.rtf\""));
  EXPECT_EQ(WorkspaceBytes("Measurement.rtf"), "<missing>");
  EXPECT_NE(WorkspaceBytes("Zelvant_BPM.rtf"), "<missing>");
}

TEST_F(ComPlusTest, ReportThatCannotBeWrittenIsNotAnnounced) {
  Open(kCatalogue);
  // Without its folder the report file cannot be created, although the properties of Measurement
  // are all readable.
  ASSERT_TRUE(platform_->files.DeleteTree(tc_->ctx().Workspace()));
  DumpComPlusApplication(tc_->ctx(), "Measurement");
  // The dump is called directly, so no heading comes first. One line in total means that the
  // "--->" line is logged only after a successful write.
  ASSERT_EQ(tc_->LogLines().size(), 1u);
  EXPECT_THAT(tc_->LogLines()[0],
              HasSubstr("Данные по \"Measurement получить не удалось. FileCreateError"));
}

// A catalogue that cannot be created or read: the collector logs one "[!!]"
// line after its heading, examines no further application and returns, so
// the run goes on; asked directly, the existence check still raises.
TEST_F(ComPlusTest, UnreadableCatalogueIsLoggedAndTheCollectorReturns) {
  // Here admin is the machine's own administrator state, whereas the Administrator key in the
  // catalogue text makes such rights a condition for reading it.
  struct Case {
    const char* what;
    const char* admin;
    const char* catalogue;
    const char* line;
  };
  // The first case fixes the whole message; the second fixes only its beginning, up to the place
  // where the system's own text follows.
  const Case cases[] = {
      {"COM+ not available", "1", "[Catalog]\nAvailable = 0\n",
       "[!!] [\"Мой компьютер / Приложения COM+\"] - ComPlusError ошибка, с сообщением: "
       "Класс не зарегистрирован."},
      {"no administrator rights", "0", "[Catalog]\nAdministrator = 1\n",
       "[!!] [\"Мой компьютер / Приложения COM+\"] - ComPlusError ошибка, с сообщением: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to be set before Open, which builds the machine from the profile. Each case sets it
    // anew, so nothing is carried over from the one before.
    builder_.Set("Machine", "Administrator", c.admin);
    Open(c.catalogue);
    tc_->log.SetDebugMode(true);
    ASSERT_NO_THROW(CollectComPlusApplications(tc_->ctx()));
    const std::vector<std::string> lines = tc_->LogLines();
    // Asserted, not just expected, because indexes up to 4 are read below. The five lines are a
    // blank, the heading, the failure and the two that debug mode adds.
    ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "Мой компьютер / Приложения COM+ :");
    EXPECT_THAT(lines[2], ::testing::StartsWith(c.line));
    EXPECT_GT(lines[2].size(), std::string(c.line).size() - 1);
    EXPECT_EQ(lines[4], "... + COM+ ...");
    EXPECT_EQ(complus_->created, 1);  // the first failure ends the examination
    // Placed after the count is read, since this direct lookup tries to open the catalogue once
    // more. It also shows that the collector is what turns the exception into a log line.
    EXPECT_THROW(ComPlusApplicationExists(tc_->ctx(), "Measurement"), Error);
  }
}

// The whole name has to match apart from case: "Zelvant" is only the beginning of "zelvant sync"
// and is not found.
TEST_F(ComPlusTest, ExistsMatchesWithoutLetterCase) {
  Open(kCatalogue);
  EXPECT_TRUE(ComPlusApplicationExists(tc_->ctx(), "ZELVANT SYNC"));
  EXPECT_TRUE(ComPlusApplicationExists(tc_->ctx(), "measurement"));
  EXPECT_FALSE(ComPlusApplicationExists(tc_->ctx(), "Zelvant"));
}

// Roles whose items are not catalogue objects, from a wrapped collection.
class MissingRoleCollection : public ComPlusCollection {
 public:
  // Takes ownership of the wrapped collection; the caller's pointer is empty afterwards, so all
  // later access goes through this wrapper.
  explicit MissingRoleCollection(std::unique_ptr<ComPlusCollection> base)
      : base_(std::move(base)) {}
  Status Populate() override { return base_->Populate(); }
  size_t Count() override { return base_->Count(); }
  Status Item(size_t index, std::unique_ptr<ComPlusObject>* object) override {
    return base_->Item(index, object);
  }
  Status GetCollection(const std::string& name, const std::string& key,
                       std::unique_ptr<ComPlusCollection>* collection) override {
    // Only the roles are replaced. Other related collections, such as the components, still come
    // from the real catalogue, so the rest of the report is unaffected.
    if (name != "Roles") return base_->GetCollection(name, key, collection);
    *collection = std::make_unique<NullItems>();
    return Status::OK();
  }

 private:
  // Claims one item, then succeeds in fetching it but hands back a null object. That differs from
  // a failing Status: the caller has to look at the pointer as well as the result.
  class NullItems : public ComPlusCollection {
   public:
    Status Populate() override { return Status::OK(); }
    size_t Count() override { return 1; }
    Status Item(size_t, std::unique_ptr<ComPlusObject>* object) override {
      object->reset();
      return Status::OK();
    }
    // A role that is not an object has no users to offer, so a request for a nested collection is
    // refused.
    Status GetCollection(const std::string&, const std::string&,
                         std::unique_ptr<ComPlusCollection>*) override {
      return Status::NotFound("none");
    }
  };
  std::unique_ptr<ComPlusCollection> base_;
};

// Calls the line builder directly with a wrapped collection, because the text catalogue has no way
// to describe a role that is not an object. Measurement suits this well: it has no roles of its
// own, so the single Role line can come only from the wrapper.
TEST_F(ComPlusTest, RoleThatIsNotACatalogueObjectIsNamedAsMissing) {
  Open(kCatalogue);
  std::unique_ptr<ComPlusCatalog> catalog;
  ASSERT_TRUE(platform_->complus.CreateCatalog(&catalog).ok());
  std::unique_ptr<ComPlusCollection> apps;
  ASSERT_TRUE(catalog->GetCollection("Applications", &apps).ok());
  MissingRoleCollection wrapped(std::move(apps));
  ASSERT_TRUE(wrapped.Populate().ok());
  std::unique_ptr<ComPlusObject> measurement;
  // Indexes start at 0, so 1 is the second application of kCatalogue, Measurement.
  ASSERT_TRUE(wrapped.Item(1, &measurement).ok());

  const std::vector<std::string> lines = ComPlusApplicationLines(wrapped, *measurement);
  // Only the last two lines matter here. The missing role is named by a fixed text, no user lines
  // follow it, and the report still goes on to its components heading.
  EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
              ElementsAre("Role: Роль не существует", "Компоненты: "));
}

// The conversions accept several value types because a property may arrive as a boolean, a number
// or text. True becomes -1, the OLE Automation convention, which is where the [-1] in the reports
// comes from. Text that cannot be read as the wanted type, and an empty value, raise an error
// instead of falling back to 0 or false.
TEST(ComPlusValuesTest, NumbersAndFlagsFromEveryValueType) {
  EXPECT_EQ(ComPlusNumber(ComPlusValue::Boolean(true)), -1);
  EXPECT_EQ(ComPlusNumber(ComPlusValue::Boolean(false)), 0);
  EXPECT_EQ(ComPlusNumber(ComPlusValue::String("12")), 12);
  EXPECT_THROW(ComPlusNumber(ComPlusValue::String("many")), Error);
  EXPECT_THROW(ComPlusNumber(ComPlusValue()), Error);
  EXPECT_TRUE(ComPlusFlag(ComPlusValue::Integer(-1)));
  EXPECT_FALSE(ComPlusFlag(ComPlusValue::String("False")));
  EXPECT_THROW(ComPlusFlag(ComPlusValue::String("perhaps")), Error);
  EXPECT_EQ(ComPlusText(ComPlusValue::Boolean(true)), "True");
  EXPECT_EQ(ComPlusReportFileName("Zelvant Applications Proxy"), "Zelvant_Applications_Proxy.rtf");
  EXPECT_EQ(AuthenticationText(6), "Packet Privacy (Секретности пакетов) [6]");
  // A level outside the table gives an empty text and no exception, which is why Authentication =
  // 9 costs Measurement one description and not its report.
  EXPECT_EQ(AuthenticationText(-1), "");
  EXPECT_EQ(ImpersonationText(5), "");
}

}  // namespace
}  // namespace kv
