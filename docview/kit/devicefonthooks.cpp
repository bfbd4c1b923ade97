// Compiled into every program that links the document views: hands the
// device font to the MuPDF layer before main() runs.
#include "docview/kit/devicefontbridge.h"

namespace {
struct InstallDeviceFontHooks
{
    InstallDeviceFontHooks()
    {
        mk_font_hooks hooks;
        hooks.font_file = [](char *path, size_t size, int *index) { return mk_device_font_file(path, size, index); };
        hooks.fallback_name = [](int script, int language, char *name, size_t size) {
            return mk_device_font_fallback_name(script, language, name, size);
        };
        hooks.cid_name = [](int ordering, int serif, char *name, size_t size) {
            return mk_device_font_cid_name(ordering, serif, name, size);
        };
        hooks.is_device_font = [](const char *name) { return mk_is_device_font_name(name); };
        hooks.glyph = [](const char *name, int wmode, int code, const float m[4]) {
            return mk_device_glyph(name, wmode, code, m);
        };
        hooks.vertical = []() { return mk_device_vertical(); };
        mk_set_font_hooks(&hooks);
    }
} installDeviceFontHooks;
}
