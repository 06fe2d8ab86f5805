// A plain shared library that plug-in modules may depend on. It happens to
// define export names of the module interface; a module linked against it
// must not be credited with them.
#include "resources/PluginModuleApi.h"

PMK_PLUGIN_EXPORT int32_t GetGllType() { return 99; }

PMK_PLUGIN_EXPORT int CallbackAssistFunc2(const pmk::ArgWord*) { return -99; }
