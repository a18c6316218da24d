#include "MenuProvider.h"

#include <exception>
#include <string>

#include <sys/stat.h>

#include "ConvertCommand.h"
#include "Integration.h"
#include "LocalSelection.h"
#include "NautilusApi.h"
#include "XdgPaths.h"

namespace tobrelix {

namespace {

// Set once when the file manager loads the module, read afterwards (all on its main thread).
GType g_menuProviderType = 0;

bool MarkerExists()
{
    struct stat info {};
    return stat(MarkerFilePath().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Runs when an item is chosen; `data` is the item's request.
void OnActivate(NautilusMenuItem*, gpointer data)
{
    try {
        StartConvert(*static_cast<const ConvertRequest*>(data));
    } catch (const std::exception& error) {
        g_warning("Convert Video: %s", error.what());
    }
}

void DeleteRequest(gpointer data, GClosure*)
{
    delete static_cast<ConvertRequest*>(data);
}

// An item that starts `request` when chosen; the item owns the request.
NautilusMenuItem* MakeItem(const char* name, const char* label, ConvertRequest request)
{
    NautilusMenuItem* item = nautilus_menu_item_new(name, label, kConvertTip, nullptr);
    g_signal_connect_data(item, "activate", G_CALLBACK(OnActivate),
                          new ConvertRequest(std::move(request)), DeleteRequest, GConnectFlags(0));
    return item;
}

GList* GetFileItems(NautilusMenuProvider*, GList* files)
{
    // No exception may leave into the file manager's C code.
    try {
        if (!MarkerExists())
            return nullptr;
        LocalSelection selection = CollectLocalSelection(files);
        if (selection.paths.empty())
            return nullptr;
        GList* items = nullptr;
        if (selection.hasFolder) {
            items =
                g_list_append(items, MakeItem(kConvertSubfoldersItemName, kConvertSubfoldersLabel,
                                              ConvertRequest{selection.paths, true}));
        }
        items = g_list_prepend(items, MakeItem(kConvertItemName, kConvertLabel,
                                               ConvertRequest{std::move(selection.paths), false}));
        return items;
    } catch (const std::exception& error) {
        g_warning("Convert Video: %s", error.what());
        return nullptr;
    }
}

GList* GetBackgroundItems(NautilusMenuProvider*, NautilusFileInfo*)
{
    return nullptr;
}

void InitMenuProvider(gpointer iface, gpointer)
{
    auto* menu = static_cast<NautilusMenuProviderInterface*>(iface);
    menu->get_file_items = GetFileItems;
    menu->get_background_items = GetBackgroundItems;
}

}  // namespace

void RegisterMenuProvider(GTypeModule* module)
{
    // A plain GObject with no state of its own: the interface is all it adds.
    static const GTypeInfo kInfo = {
        sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
        sizeof(GObject),      0,       nullptr, nullptr,
    };
    g_menuProviderType = g_type_module_register_type(module, G_TYPE_OBJECT, "TobrelixMenuProvider",
                                                     &kInfo, GTypeFlags(0));
    static const GInterfaceInfo kMenuProvider = {InitMenuProvider, nullptr, nullptr};
    g_type_module_add_interface(module, g_menuProviderType, NAUTILUS_TYPE_MENU_PROVIDER,
                                &kMenuProvider);
}

GType MenuProviderType()
{
    return g_menuProviderType;
}

}  // namespace tobrelix
