/*
 * Copies the primary screen into a memory bitmap, encodes it as a JPEG through WIC and enters the
 * result in the records. CaptureScreen hides the window, waits, calls SaveScreenAsJpeg and then
 * records the file name or logs the failure. SaveScreenAsJpeg owns the GDI objects and lends
 * Encode the raw pixel rows. COM must already be initialised on the calling thread, since Encode
 * creates the WIC factory without doing that itself.
 */
#include "window/screen_capture.h"

#include <wincodec.h>

#include <vector>

#include "app/screenshot_record.h"
#include "window/text.h"

namespace kv::win {
namespace {

// Releases its interface at the end of the scope, on the early returns too. It adds no reference
// of its own, so one interface belongs in one ComPtr, and operator& is for a still empty one that
// a creating call fills.
template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p != nullptr) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

bool Encode(const std::wstring& path, int width, int height, const BYTE* bits, UINT stride) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory.p)))) {
    return false;
  }
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))) {
    return false;
  }
  ComPtr<IWICBitmapEncoder> encoder;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache))) {
    return false;
  }
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (FAILED(encoder->CreateNewFrame(&frame, &options))) return false;
  // The quality must be in the option bag before frame->Initialize reads it; WIC takes it as a
  // float from 0 to 1.
  PROPBAG2 option{};
  option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
  VARIANT quality;
  VariantInit(&quality);
  quality.vt = VT_R4;
  quality.fltVal = 0.90f;
  options->Write(1, &option, &quality);
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // The calls stand in the order WIC demands, the frame committed before the encoder.
  // SetPixelFormat may put another format into the variable; the rows are BGR, so anything else
  // counts as failure.
  return SUCCEEDED(frame->Initialize(options.p)) &&
         SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
         SUCCEEDED(frame->SetPixelFormat(&format)) &&
         IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
         SUCCEEDED(frame->WritePixels(static_cast<UINT>(height), stride,
                                      stride * static_cast<UINT>(height),
                                      const_cast<BYTE*>(bits))) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace

bool SaveScreenAsJpeg(const std::wstring& path) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows, as the encoder takes them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool saved = false;
  if (bitmap != nullptr) {
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // A bitmap must be out of every device context before DeleteObject can free it.
    SelectObject(memory, old);
    DeleteDC(memory);
    // GDI may hold drawing back in a batch; the bits are read directly next, so the copy has to be
    // finished.
    GdiFlush();
    // DIB rows are padded to four bytes: a width of 1366 has 4098 bytes of pixels and a stride of
    // 4100.
    const UINT stride = (static_cast<UINT>(width) * 3 + 3) & ~3u;
    saved = Encode(path, width, height, static_cast<const BYTE*>(bits), stride);
    DeleteObject(bitmap);
  }
  ReleaseDC(nullptr, screen);
  return saved;
}

void CaptureScreen(HWND window, CollectContext& ctx) {
  // Remembered before hiding, so that a window that was hidden already stays hidden afterwards.
  const bool visible = IsWindowVisible(window) != 0;
  ShowWindow(window, SW_HIDE);
  const std::string name = ScreenshotName(ctx.platform.system, ctx.platform.system.Now());
  // A moment for the screen to repaint where the window was.
  volatile int spins = 0;
  while (spins < 5005000) spins = spins + 1;
  const bool saved = SaveScreenAsJpeg(W(ctx.WorkspaceFile(name)));
  if (visible) ShowWindow(window, SW_SHOWNA);
  if (saved) {
    RecordScreenshot(ctx, name);
  } else {
    ctx.log.LogLine("[!!] Screenshot x \"" + ctx.WorkspaceFile(name) + "\"");
  }
}

}  // namespace kv::win
