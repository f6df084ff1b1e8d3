#include "platform/host/picture/present_path.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return lowered;
}

bool IsSet(std::string_view flag) { return !flag.empty() && flag != "0" && flag != "false"; }

}  // namespace

bool ParseRendererSetting(std::string_view text, RendererSetting& setting) {
  return ParseNamedChoice(kRendererSettings, text, setting);
}

const char* RendererSettingName(RendererSetting setting) {
  return NameOfChoice(kRendererSettings, setting);
}

const char* PresentPathName(PresentPath path) {
  return path == PresentPath::Accelerated ? "accelerated" : "software";
}

bool AcceleratedRendererLikely(const DisplayFacts& facts) {
  if (IsSet(facts.libglAlwaysSoftware)) return false;
  if (IsSoftwareRasterizer(facts.galliumDriver)) return false;
  const std::string driver = Lowered(facts.videoDriver);
  // SDL's windowless drivers have no renderer of their own.
  if (driver == "offscreen" || driver == "dummy" || driver == "evdev") return false;
  // An X server without direct rendering (Xvfb, Xvnc, a remote display) leaves OpenGL to Mesa's
  // software rasterizer, whatever GPU the machine has.
  if (driver == "x11") return facts.serverRendersDirect;
  if (driver == "wayland" || driver == "kmsdrm") return facts.hasGpuDevice;
  // Windows, macOS and the rest draw through their own GPU interfaces; ask the renderer.
  return true;
}

bool IsSoftwareRasterizer(std::string_view name) {
  const std::string lowered = Lowered(name);
  for (const char* software :
       {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "swr",
        "microsoft basic render", "gdi generic", "apple software renderer"}) {
    if (lowered.find(software) != std::string::npos) return true;
  }
  // SDL's own renderer on the CPU.
  return lowered == "software";
}

PresentPath ChoosePresentPath(RendererSetting setting, std::string_view rendererName,
                              std::string_view driverRendererName) {
  switch (setting) {
    case RendererSetting::Software: return PresentPath::Software;
    case RendererSetting::Accelerated: return PresentPath::Accelerated;
    case RendererSetting::Auto: break;
  }
  if (rendererName.empty()) return PresentPath::Software;  // none could be made
  if (IsSoftwareRasterizer(rendererName) || IsSoftwareRasterizer(driverRendererName)) {
    return PresentPath::Software;
  }
  return PresentPath::Accelerated;
}
