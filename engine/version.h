// The program's version and title texts.

#ifndef KVINTA_ENGINE_VERSION_H_
#define KVINTA_ENGINE_VERSION_H_

namespace kv {

// The version text: in the window title, the first line of every run's
// event log and the About box.
inline constexpr char kVersionText[] = "20.04.23 (23.04.2020)";
// The application title, also the caption of the general error message.
inline constexpr char kApplicationTitle[] = "Kvinta!";

}  // namespace kv

#endif  // KVINTA_ENGINE_VERSION_H_
