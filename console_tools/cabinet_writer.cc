/*
 * Checks each input and adds it to a single folder, puts that folder into the cabinet, and only
 * then replaces the target and writes it. An unreadable input therefore leaves an existing target
 * as it was. GLib errors are turned into a Status, and a failed write or close removes the target.
 */
#include "console_tools/cabinet_writer.h"

#include <libgcab.h>

#include <sys/stat.h>
#include <cstdio>

namespace kv {
namespace {

// Owns one GObject reference.
template <typename T>
struct GRef {
  T* p = nullptr;
  explicit GRef(T* ptr) : p(ptr) {}
  ~GRef() {
    if (p != nullptr) g_object_unref(p);
  }
  // A copy would release the same reference twice.
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
};

struct ProgressState {
  const std::vector<CabinetInput>* inputs;
  const CabinetProgress* progress;
  size_t next = 0;
};

// libgcab calls this for every file as it is written into the cabinet.
gboolean OnFile(GCabFile* file, gpointer data) {
  auto* state = static_cast<ProgressState*>(data);
  if (state->progress != nullptr && *state->progress && state->next < state->inputs->size()) {
    (*state->progress)((*state->inputs)[state->next], gcab_file_get_size(file));
  }
  // Advances even when nothing is reported, because this count alone ties a call to its input:
  // files were added in the order of inputs, so the third call belongs to inputs[2].
  ++state->next;
  return TRUE;
}

Status FromGError(const std::string& what, GError* error) {
  const std::string message = what + (error != nullptr ? ": " + std::string(error->message) : "");
  // Takes ownership of error; its text is already copied into message.
  if (error != nullptr) g_error_free(error);
  return Status::IOError(message);
}

}  // namespace

Status WriteCabinet(const std::string& host_target, const std::vector<CabinetInput>& inputs,
                    bool compress, const CabinetProgress& progress) {
  GRef<GCabCabinet> cabinet(gcab_cabinet_new());
  GRef<GCabFolder> folder(
      gcab_folder_new(compress ? GCAB_COMPRESSION_MSZIP : GCAB_COMPRESSION_NONE));
  for (const CabinetInput& input : inputs) {
    struct stat st;
    if (stat(input.host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return Status::NotFound("cannot read " + input.host_path);
    }
    GRef<GFile> source(g_file_new_for_path(input.host_path.c_str()));
    GRef<GCabFile> member(gcab_file_new_with_file(input.name.c_str(), source.p));
    GError* error = nullptr;
    if (!gcab_folder_add_file(folder.p, member.p, FALSE, nullptr, &error)) {
      return FromGError("cannot add " + input.name, error);
    }
  }
  GError* error = nullptr;
  if (!gcab_cabinet_add_folder(cabinet.p, folder.p, &error)) {
    return FromGError("cannot build the cabinet", error);
  }
  GRef<GFile> target(g_file_new_for_path(host_target.c_str()));
  GRef<GFileOutputStream> out(
      g_file_replace(target.p, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &error));
  if (out.p == nullptr) return FromGError("cannot create " + host_target, error);
  ProgressState state{&inputs, &progress};
  const gboolean written =
      gcab_cabinet_write_simple(cabinet.p, G_OUTPUT_STREAM(out.p), OnFile, &state, nullptr, &error);
  GError* close_error = nullptr;
  // Closed explicitly rather than by the last unref, since closing can fail too and the caller
  // must hear of it.
  const gboolean closed = g_output_stream_close(G_OUTPUT_STREAM(out.p), nullptr, &close_error);
  if (!written || !closed) {
    std::remove(host_target.c_str());
    if (!written) {
      // When both steps fail the write error is reported, so the close error has to be freed here.
      if (close_error != nullptr) g_error_free(close_error);
      return FromGError("cannot write " + host_target, error);
    }
    return FromGError("cannot write " + host_target, close_error);
  }
  return Status::OK();
}

}  // namespace kv
