// The COM+ port of the simulated machine: a catalogue read from the
// profile's complus.ini (applications with their properties, roles with
// their users, components), or an empty catalogue without one.

#ifndef KVINTA_PLATFORM_SIMULATED_SIMULATED_COMPLUS_H_
#define KVINTA_PLATFORM_SIMULATED_SIMULATED_COMPLUS_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/complus.h"

namespace kv {

// One object of the simulated catalogue and the collections below it.
struct ComPlusNode {
  std::string name;
  std::string key;
  std::vector<std::pair<std::string, ComPlusValue>> properties;  // in file order
  std::vector<std::pair<std::string, std::vector<std::shared_ptr<ComPlusNode>>>> collections;

  // The collection name below this object, created when create is set;
  // null when it is missing.
  std::vector<std::shared_ptr<ComPlusNode>>* Collection(std::string_view name, bool create);
  const std::vector<std::shared_ptr<ComPlusNode>>* FindCollection(std::string_view name) const;
};

struct ComPlusModel {
  // False: COM+ is not available and no catalogue object can be created.
  bool available = true;
  // True: populating any collection needs administrator rights.
  bool needs_administrator = false;
  // The catalogue's top level: its collection "Applications".
  ComPlusNode root;
};

// Parses complus.ini (UTF-8). Fails with a message naming the section for a
// role or component of an application the file does not define, or a
// malformed section name.
Status ParseComPlusCatalogue(std::string_view text, ComPlusModel* model);

// A property value as written in complus.ini: "true"/"false" (any case) a
// boolean, an optional minus and decimal digits an integer, anything else
// a string.
ComPlusValue ParseComPlusValue(const std::string& text);

class SimulatedComPlus : public ComPlus {
 public:
  // administrator: whether the program runs with administrator rights.
  SimulatedComPlus(std::shared_ptr<const ComPlusModel> model, bool administrator)
      : model_(std::move(model)), administrator_(administrator) {}

  Status CreateCatalog(std::unique_ptr<ComPlusCatalog>* catalog) override;

 private:
  std::shared_ptr<const ComPlusModel> model_;
  bool administrator_;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_SIMULATED_COMPLUS_H_
