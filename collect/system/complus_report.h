// The report of one COM+ application: identity, security and shutdown
// settings, roles with their users and components with their access
// checks, as lines of text, from the catalogue objects of the COM+ port.

#ifndef KVINTA_COLLECT_SYSTEM_COMPLUS_REPORT_H_
#define KVINTA_COLLECT_SYSTEM_COMPLUS_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/complus.h"

namespace kv {

// The kind of error a catalogue or property failure raises (kv::Error).
extern const char kComPlusErrorKind[];
// The kind of error a property of the wrong type raises.
extern const char kVariantErrorKind[];

// A property value as text: strings as they are, integers in decimal,
// booleans "True" or "False", nothing for an empty value.
std::string ComPlusText(const ComPlusValue& value);
// A property value as a number: a true boolean reads as -1, a false one as
// 0, a string must hold a decimal integer. Raises kv::Error otherwise.
int64_t ComPlusNumber(const ComPlusValue& value);
// A property value as a boolean: a number is true when not 0, a string must
// read "True"/"False" or a number. Raises kv::Error otherwise.
bool ComPlusFlag(const ComPlusValue& value);

// The value tables of the Authentication and ImpersonationLevel properties;
// empty for a value outside them.
std::string AuthenticationText(int64_t level);
std::string ImpersonationText(int64_t level);

// The lines of the report of application app (an item of the populated
// collection applications), after its name: the settings, the roles with
// their users and the components. Raises kv::Error when a property cannot
// be read or a collection cannot be reached or populated.
std::vector<std::string> ComPlusApplicationLines(ComPlusCollection& applications,
                                                 ComPlusObject& app);

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_COMPLUS_REPORT_H_
