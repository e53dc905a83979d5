// The COM+ port of the simulated machine: complus.ini read into the
// catalogue's collections, property types, rights and availability, and the
// profile errors that stop the machine from opening.

#include "platform/simulated/simulated_complus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"

namespace kv {
namespace {

// Fetches the applications and reads them in; a collection has to be populated before its items
// are counted. EXPECT is used because gtest's ASSERT returns without a value and so cannot stand
// in a function that returns one.
std::unique_ptr<ComPlusCollection> Populated(ComPlusCatalog& catalog) {
  std::unique_ptr<ComPlusCollection> apps;
  EXPECT_TRUE(catalog.GetCollection("applications", &apps).ok());
  EXPECT_TRUE(apps->Populate().ok());
  return apps;
}

// Lists the names in the collection's own order, by index from 0 to Count() - 1, so callers check
// order as well as content. The collection must be populated first.
std::vector<std::string> Names(ComPlusCollection& collection) {
  std::vector<std::string> names;
  for (size_t i = 0; i < collection.Count(); ++i) {
    std::unique_ptr<ComPlusObject> object;
    EXPECT_TRUE(collection.Item(i, &object).ok());
    names.push_back(object->Name());
  }
  return names;
}

TEST(ComPlusPortTest, CollectionsAndValuesFollowTheFile) {
  kvtest::MachineBuilder builder;
  // The file tests order and case together: the component comes before its application, and the
  // section "beta / READERS" must find application Beta and its role Readers. The names returned
  // below keep the spelling of the Application section and the Roles line.
  kvtest::WriteHostFile(builder.profile_dir() + "/complus.ini",
                        "[Component: Beta / Beta.Server]\n"  // before its application
                        "Key = {CLSID-1}\nComponentAccessChecksEnabled = true\n"
                        "[Application: Alpha]\nKey = {A}\nIdentity = 42x\nRunForever = -1\n"
                        "[Application: Beta]\nKey = {B}\nRoles = Readers; Writers\n"
                        "ShutdownAfter = 3\nCRMEnabled = FALSE\n"
                        "[Role: beta / READERS]\nUsers = D\\a; D\\b\n");
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  std::unique_ptr<ComPlusCatalog> catalog;
  ASSERT_TRUE(machine->platform().complus.CreateCatalog(&catalog).ok());
  auto apps = Populated(*catalog);
  EXPECT_EQ(Names(*apps), (std::vector<std::string>{"Alpha", "Beta"}));

  std::unique_ptr<ComPlusObject> beta;
  ASSERT_TRUE(apps->Item(1, &beta).ok());
  EXPECT_EQ(beta->Key(), "{B}");
  ComPlusValue v;
  // The property name is matched without regard to case, and the type comes from the text: "3" is
  // an integer, "FALSE" a boolean.
  ASSERT_TRUE(beta->Value("shutdownafter", &v).ok());
  EXPECT_EQ(v.type, ComPlusValue::Type::kInteger);
  EXPECT_EQ(v.integer, 3);
  ASSERT_TRUE(beta->Value("CRMEnabled", &v).ok());
  EXPECT_EQ(v.type, ComPlusValue::Type::kBoolean);
  EXPECT_FALSE(v.boolean);
  // Name is not a key in the file; it is taken from the section heading.
  ASSERT_TRUE(beta->Value("Name", &v).ok());
  EXPECT_EQ(v.text, "Beta");
  // Identity is set for Alpha alone, so asking Beta for it must fail instead of giving an empty
  // value or the neighbour's.
  EXPECT_TRUE(beta->Value("Identity", &v).IsNotFound());
  // Two applications have indexes 0 and 1; index 2 is an error.
  EXPECT_FALSE(apps->Item(2, &beta).ok());

  std::unique_ptr<ComPlusCollection> roles, users, components, none;
  // A child collection is picked by its parent's key, here "{b}" for "{B}". For UsersInRole the
  // role's name serves as the key.
  ASSERT_TRUE(apps->GetCollection("Roles", "{b}", &roles).ok());
  ASSERT_TRUE(roles->Populate().ok());
  EXPECT_EQ(Names(*roles), (std::vector<std::string>{"Readers", "Writers"}));
  ASSERT_TRUE(roles->GetCollection("UsersInRole", "Readers", &users).ok());
  ASSERT_TRUE(users->Populate().ok());
  ASSERT_EQ(users->Count(), 2u);
  std::unique_ptr<ComPlusObject> user;
  ASSERT_TRUE(users->Item(1, &user).ok());
  ASSERT_TRUE(user->Value("User", &v).ok());
  // The list is split at the semicolon and the blank after it is dropped, so the second user is
  // D\b without a leading space.
  EXPECT_EQ(v.text, "D\\b");

  ASSERT_TRUE(apps->GetCollection("Components", "{B}", &components).ok());
  ASSERT_TRUE(components->Populate().ok());
  EXPECT_EQ(Names(*components), (std::vector<std::string>{"Beta.Server"}));
  // Alpha has no roles; an unknown collection name is an error.
  ASSERT_TRUE(apps->GetCollection("Roles", "{A}", &none).ok());
  ASSERT_TRUE(none->Populate().ok());
  EXPECT_EQ(none->Count(), 0u);
  EXPECT_TRUE(apps->GetCollection("Partitions", "{A}", &none).IsNotFound());
}

TEST(ComPlusPortTest, ValueTypes) {
  // Text that is no clean number stays a string instead of failing: a lone minus, digits followed
  // by a letter, or twenty nines, which exceed even 64 bits.
  struct Case {
    const char* text;
    ComPlusValue::Type type;
  };
  const Case cases[] = {
      {"true", ComPlusValue::Type::kBoolean},
      {"False", ComPlusValue::Type::kBoolean},
      {"0", ComPlusValue::Type::kInteger},
      {"-1", ComPlusValue::Type::kInteger},
      {"-", ComPlusValue::Type::kString},
      {"12a", ComPlusValue::Type::kString},
      {"", ComPlusValue::Type::kString},
      {"99999999999999999999", ComPlusValue::Type::kString},
      {"Interactive User", ComPlusValue::Type::kString},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseComPlusValue(c.text).type, c.type) << c.text;
}

// A missing complus.ini is no error: the catalogue opens with no applications, yet still refuses a
// collection name it does not know.
TEST(ComPlusPortTest, WithoutAFileTheCatalogueIsEmpty) {
  kvtest::MachineBuilder builder;
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  std::unique_ptr<ComPlusCatalog> catalog;
  ASSERT_TRUE(machine->platform().complus.CreateCatalog(&catalog).ok());
  EXPECT_EQ(Populated(*catalog)->Count(), 0u);
  std::unique_ptr<ComPlusCollection> other;
  EXPECT_TRUE(catalog->GetCollection("Partitions", &other).IsNotFound());
}

// Administrator under [Catalog] says whether reading needs rights; the one under [Machine] says
// whether the user has them. Only the pair "needed, but lacking" (second case) is refused.
// Available = 0 fails earlier, at CreateCatalog, even for an administrator.
TEST(ComPlusPortTest, RightsAndAvailability) {
  struct Case {
    const char* admin;
    const char* file;
    bool created;
    bool populated;
  };
  const Case cases[] = {
      {"1", "[Catalog]\nAdministrator = 1\n", true, true},
      {"0", "[Catalog]\nAdministrator = 1\n", true, false},
      {"0", "[Catalog]\nAdministrator = 0\n", true, true},
      {"1", "[Catalog]\nAvailable = 0\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.admin) + " " + c.file);
    kvtest::MachineBuilder builder;
    builder.Set("Machine", "Administrator", c.admin);
    kvtest::WriteHostFile(builder.profile_dir() + "/complus.ini", c.file);
    auto machine = builder.Open();
    ASSERT_NE(machine, nullptr);
    std::unique_ptr<ComPlusCatalog> catalog;
    const Status made = machine->platform().complus.CreateCatalog(&catalog);
    ASSERT_EQ(made.ok(), c.created);
    if (!made.ok()) continue;
    std::unique_ptr<ComPlusCollection> apps;
    ASSERT_TRUE(catalog->GetCollection("Applications", &apps).ok());
    // Missing rights show up here and not sooner: creating the catalogue and getting the
    // collection have both succeeded by now.
    const Status populated = apps->Populate();
    EXPECT_EQ(populated.ok(), c.populated);
    if (!c.populated) {
      EXPECT_TRUE(populated.IsAccessDenied());
    }
  }
}

TEST(ComPlusPortTest, MalformedFileStopsTheMachineFromOpening) {
  // In order: a role of an application that is not declared, a component heading without the " / "
  // and component name, and an application whose name is blank.
  const char* files[] = {
      "[Role: Nowhere / Readers]\n",
      "[Component: Alpha]\n[Application: Alpha]\n",
      "[Application:   ]\n",
  };
  for (const char* file : files) {
    ComPlusModel model;
    const Status s = ParseComPlusCatalogue(file, &model);
    EXPECT_FALSE(s.ok()) << file;
    // The message must give the file and go on with the section in brackets, so that the faulty
    // heading can be found.
    EXPECT_NE(s.message().find("complus.ini: ["), std::string::npos) << s.message();
  }
  kvtest::MachineBuilder builder;
  // One bad file also goes through the whole opening, to show that the parser's error is passed
  // on. OpenMachine is called directly because its Status is what counts here.
  kvtest::WriteHostFile(builder.profile_dir() + "/complus.ini", files[0]);
  std::unique_ptr<Machine> machine;
  EXPECT_FALSE(OpenMachine(builder.Prepare(), &machine).ok());
}

}  // namespace
}  // namespace kv
