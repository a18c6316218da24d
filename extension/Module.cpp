// The module's entry points, as the file manager (GNOME Files 43, extension API 4) looks them
// up when it loads the module: initialise with its type module, list the types to make one
// object of each, shut down. Only these three are exported.
#include <gmodule.h>

#include "MenuProvider.h"
#include "NautilusApi.h"

extern "C" {

G_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module)
{
    tobrelix::RegisterMenuProvider(module);
}

G_MODULE_EXPORT void nautilus_module_shutdown(void) {}

G_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* num_types)
{
    static GType list[1];
    list[0] = tobrelix::MenuProviderType();
    *types = list;
    *num_types = 1;
}

}  // extern "C"
