// The table of resource modules, the program module with its built-in
// resources, and the lookups over them.
#include "Platform/Resource/ResourceModules.h"

#include "Platform/Kernel/HostPath.h"
#include "Platform/Kernel/KernelHandle.h"
#include "Platform/Kernel/WinFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace res {

namespace {

// A module as loaded: its entries, with dialogs and menus parsed once.
struct Module {
    std::string path; // host path; empty for the program module
    int references = 1;
    // HRSRC handles and the keys of both maps below are addresses of entries inside these files,
    // so no entry may be added or moved once its file is in use. The unique_ptr keeps a file in
    // place while this vector grows.
    std::vector<std::unique_ptr<ResourceFile>> files; // built-in: one per registration, newest last
    std::map<const ResourceEntry*, std::unique_ptr<DialogTemplate>> dialogs;
    std::map<const ResourceEntry*, std::unique_ptr<MenuTemplate>> menus;
};

// One mutex guards the modules, the handle counter and the resource handle. It is not recursive:
// the helpers below that take a ModuleTable expect the caller to hold it and must not lock it
// themselves.
struct ModuleTable {
    std::mutex mutex;
    std::map<uintptr_t, std::unique_ptr<Module>> modules;
    uintptr_t nextHandle = 0x10000000;
    HMODULE resourceHandle = nullptr;

    // The program module is in the table from the start and FreeLibrary does not erase it, which
    // lets SearchOrder and RegisterBuiltInResources use it without a null check.
    ModuleTable() { modules[ProgramHandleValue()] = std::make_unique<Module>(); }

    static uintptr_t ProgramHandleValue() { return reinterpret_cast<uintptr_t>(::ProgramModuleHandle()); }
};

ModuleTable& Table()
{
    static ModuleTable table;
    return table;
}

thread_local CString t_lastLoadError;

Module* ModuleOf(ModuleTable& table, HMODULE handle)
{
    auto found = table.modules.find(reinterpret_cast<uintptr_t>(handle));
    return found == table.modules.end() ? nullptr : found->second.get();
}

// The modules a lookup goes through: the named one, or for null the
// resource module and then the program module.
std::vector<Module*> SearchOrder(ModuleTable& table, HMODULE module)
{
    std::vector<Module*> order;
    if (module) {
        // A named module is searched alone: an unknown handle gives an empty order, and an entry
        // the module lacks is not taken from the program.
        if (Module* found = ModuleOf(table, module))
            order.push_back(found);
        return order;
    }
    // A resource handle equal to the program's would search the program twice. One that is not in
    // the table is skipped, and the program module still answers.
    if (table.resourceHandle && table.resourceHandle != ProgramModuleHandle())
        if (Module* current = ModuleOf(table, table.resourceHandle))
            order.push_back(current);
    order.push_back(ModuleOf(table, ProgramModuleHandle()));
    return order;
}

// The entry of a module; the newest registration first, and an entry of
// the wanted language before the others.
const ResourceEntry* FindIn(const Module& module, const ResourceId& type, const ResourceId& name,
                            std::optional<WORD> language)
{
    const ResourceEntry* any = nullptr;
    for (auto file = module.files.rbegin(); file != module.files.rend(); ++file)
        for (const ResourceEntry& entry : (*file)->entries)
            if (entry.type == type && entry.name == name) {
                // Without a wanted language the first match ends the search. With one, the search
                // goes on through older files too: for language 12, a newest file that has just
                // language 9 loses to an older file that has 12, and the language 9 entry is
                // returned when no file has 12.
                if (!language || entry.language == *language)
                    return &entry;
                if (!any)
                    any = &entry;
            }
    return any;
}

const ResourceEntry* Find(ModuleTable& table, HMODULE module, const ResourceId& type, const ResourceId& name,
                          std::optional<WORD> language, Module** owner)
{
    // Module order goes before language: an entry of another language in the resource module wins
    // over one of the wanted language in the program.
    for (Module* candidate : SearchOrder(table, module))
        if (const ResourceEntry* entry = FindIn(*candidate, type, name, language)) {
            if (owner)
                *owner = candidate;
            return entry;
        }
    return nullptr;
}

// Tells by address alone whether the entry lies in one of the module's files, so a handle is
// tested without being read. std::less and std::greater_equal order pointers into different
// arrays, which the built-in operators leave unspecified.
bool Owns(const Module& module, const ResourceEntry* entry)
{
    for (const auto& file : module.files) {
        const auto& entries = file->entries;
        if (!entries.empty() && std::greater_equal<const ResourceEntry*>()(entry, entries.data()) &&
            std::less<const ResourceEntry*>()(entry, entries.data() + entries.size()))
            return true;
    }
    return false;
}

// The module a found resource belongs to (the given one, or any loaded
// one for a null module), or null for a handle from no loaded module.
Module* OwnerOf(ModuleTable& table, HMODULE module, HRSRC resource)
{
    auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
    if (!entry)
        return nullptr;
    if (module) {
        Module* found = ModuleOf(table, module);
        return found && Owns(*found, entry) ? found : nullptr;
    }
    for (auto& [handle, candidate] : table.modules)
        if (Owns(*candidate, entry))
            return candidate.get();
    return nullptr;
}

// Parses the dialogs and menus of a newly added file into the module.
void IndexTemplates(Module& module, const ResourceFile& file)
{
    std::string ignored; // the file was checked whole when it was read
    for (const ResourceEntry& entry : file.entries) {
        if (!entry.type.numeric)
            continue;
        // The id comes from the entry's name, not from its data; a template named by a text gets
        // 0.
        WORD id = entry.name.numeric ? entry.name.number : 0;
        if (entry.type.number == kTypeDialog) {
            auto dialog = std::make_unique<DialogTemplate>();
            dialog->id = id;
            DecodeDialog(entry.data, *dialog, ignored);
            // The key is the address that FindIn returns, so FindTemplate can go from a found
            // entry to its parsed template. Moving the file's unique_ptr into the module
            // afterwards leaves the entries in place.
            module.dialogs[&entry] = std::move(dialog);
        } else if (entry.type.number == kTypeMenu) {
            auto menu = std::make_unique<MenuTemplate>();
            menu->id = id;
            DecodeMenu(entry.data, *menu, ignored);
            module.menus[&entry] = std::move(menu);
        }
    }
}

bool ReadHostFile(const std::string& path, Bytes& out, DWORD& error)
{
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        // A path that exists but is no regular file, such as a folder, is reported as a bad format
        // rather than as a missing file.
        error = std::filesystem::exists(path, code) ? ERROR_BAD_EXE_FORMAT : ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = ErrorFromErrno(errno);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

const CString& LastLoadError() { return t_lastLoadError; }

bool ReadProgramFile(LPCSTR path, Bytes& out, DWORD& error)
{
    HostPath host = ResolveHostPath(path);
    if (!path || !host.valid) {
        error = ERROR_INVALID_NAME;
        return false;
    }
    return ReadHostFile(host.path, out, error);
}

// Returns a copy, so the text stays usable after the lock is released and even after its module is
// freed.
std::optional<std::string> FindString(HINSTANCE instance, UINT id)
{
    ResourceId type = ResourceId::Number(kTypeString);
    ResourceId block = ResourceId::Number(StringBlockOf(id));
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    // For id 10001 the block is 10001 / 16 + 1 = 626 and the slot is 10001 % 16 = 1. If slot 1 is
    // empty in the resource module's block 626, the loop goes on to the program's block, so a
    // module can replace single strings of a block.
    for (Module* module : SearchOrder(table, instance)) {
        const ResourceEntry* entry = FindIn(*module, type, block, std::nullopt);
        if (!entry)
            continue;
        std::vector<std::string> strings;
        std::string ignored;
        if (DecodeStringBlock(entry->data, strings, ignored) && !strings[id % kStringsPerBlock].empty())
            return strings[id % kStringsPerBlock];
    }
    return std::nullopt;
}

} // namespace res

using namespace res;

HMODULE LoadLibraryExA(LPCSTR path, HANDLE, DWORD)
{
    t_lastLoadError = "";
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HostPath host = ResolveHostPath(path);
    if (!host.valid) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    ModuleTable& table = Table();
    {
        // This lock covers just the look for a file already loaded. Reading and parsing happen
        // without it, so a large file does not hold up lookups in other threads.
        std::lock_guard lock(table.mutex);
        for (auto& [handle, module] : table.modules)
            if (!module->path.empty() && module->path == host.path) {
                ++module->references;
                SetLastError(ERROR_SUCCESS);
                return reinterpret_cast<HMODULE>(handle);
            }
    }
    Bytes bytes;
    DWORD error = 0;
    if (!ReadHostFile(host.path, bytes, error)) {
        t_lastLoadError = CString(path) + ": cannot be read";
        SetLastError(error);
        return nullptr;
    }
    auto file = std::make_unique<ResourceFile>();
    std::string problem;
    if (!ParseResourceFile(bytes.data(), bytes.size(), *file, problem)) {
        t_lastLoadError = CString(path) + ": " + CString(problem);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto module = std::make_unique<Module>();
    module->path = host.path;
    IndexTemplates(*module, *file);
    module->files.push_back(std::move(file));
    std::lock_guard lock(table.mutex);
    uintptr_t handle = table.nextHandle;
    // The first module gets 0x10000000 and the second 0x10010000. The counter is not lowered when
    // a module is freed, so the next load does not get the freed handle.
    table.nextHandle += 0x10000;
    table.modules[handle] = std::move(module);
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HMODULE>(handle);
}

HMODULE LoadLibraryA(LPCSTR path) { return LoadLibraryExA(path, nullptr, 0); }

BOOL FreeLibrary(HMODULE module)
{
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    Module* found = ModuleOf(table, module);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The program module is tested first, so its count stays at 1 and the call returns TRUE
    // without effect.
    if (module != ProgramModuleHandle() && --found->references == 0) {
        // Clearing the resource handle makes AfxGetResourceHandle fall back to the program.
        // Erasing the module frees its entries and templates, so the HRSRC handles, data addresses
        // and template pointers taken from it end here.
        if (table.resourceHandle == module)
            table.resourceHandle = nullptr;
        table.modules.erase(reinterpret_cast<uintptr_t>(module));
    }
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    if (!name)
        return ProgramModuleHandle();
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    HostPath host = ResolveHostPath(name);
    std::string wanted = BaseName(name);
    for (auto& [handle, module] : table.modules) {
        if (module->path.empty())
            continue;
        if ((host.valid && module->path == host.path) || NamesEqualNoCase(BaseName(module->path), wanted))
            return reinterpret_cast<HMODULE>(handle);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

namespace {

// FindResourceA and FindResourceExA: a language, or any (the module's best).
HRSRC FindResourceIn(HMODULE module, LPCSTR type, LPCSTR name, std::optional<WORD> language)
{
    // MAKEINTRESOURCE(0) is a null pointer, so it ends as an invalid parameter and not as a
    // resource that was not found.
    auto typeId = ResourceId::FromArgument(type);
    auto nameId = ResourceId::FromArgument(name);
    if (!typeId || !nameId) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (module && !ModuleOf(table, module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (const ResourceEntry* entry = Find(table, module, *typeId, *nameId, language, nullptr))
        return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

} // namespace

HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language)
{
    return FindResourceIn(module, type, name, language);
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    return FindResourceIn(module, type, name, std::nullopt);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    // The owner check comes before the entry is read, since the HRSRC of a freed module points to
    // memory that is gone.
    if (!OwnerOf(table, module, resource)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
    // An empty vector may return null from data(), and null means failure here, so an empty entry
    // gets the address of a static byte. SizeofResource still gives 0 for it.
    static const uint8_t empty = 0;
    const uint8_t* data = entry->data.empty() ? &empty : entry->data.data();
    return const_cast<uint8_t*>(data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (!OwnerOf(table, module, resource)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(reinterpret_cast<const ResourceEntry*>(resource)->data.size());
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::optional<std::string> text = FindString(instance, id);
    if (!text) {
        buffer[0] = '\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // One byte is kept for the terminator. For the six bytes "h", C3, A9, "llo" and a bufferMax of
    // 3, length starts at 2; byte 2 is A9, a continuation byte, so it drops to 1, where C3 begins
    // the character, and just "h" is copied. With a bufferMax of 4, byte 3 is "l" and all 3 bytes
    // stay.
    size_t length = std::min(text->size(), static_cast<size_t>(bufferMax - 1));
    // Never end inside a multi-byte character: back up over its continuation bytes.
    if (length < text->size())
        while (length > 0 && (static_cast<unsigned char>((*text)[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(buffer, text->data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

void AfxSetResourceHandle(HINSTANCE module)
{
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.resourceHandle = module;
}

HINSTANCE AfxGetResourceHandle()
{
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.resourceHandle ? table.resourceHandle : ProgramModuleHandle();
}

BOOL RegisterBuiltInResources(const unsigned char* bytes, size_t size)
{
    auto file = std::make_unique<ResourceFile>();
    std::string problem;
    if (!ParseResourceFile(bytes, size, *file, problem)) {
        t_lastLoadError = CString("built-in resources: ") + CString(problem);
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    Module* program = ModuleOf(table, ProgramModuleHandle());
    IndexTemplates(*program, *file);
    // The file goes to the end, which FindIn searches first. Earlier files stay, so handles and
    // template pointers taken from them remain valid.
    program->files.push_back(std::move(file));
    return TRUE;
}

namespace {

// A parsed template of one type (its index in the owning module given by
// the member pointer) by name or id; null when there is none.
template <typename Index>
auto FindTemplate(HINSTANCE module, LPCSTR name, WORD type, Index Module::*index)
    -> decltype((std::declval<Module&>().*index).begin()->second.get())
{
    auto nameId = ResourceId::FromArgument(name);
    if (!nameId)
        return nullptr;
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    Module* owner = nullptr;
    const ResourceEntry* entry = Find(table, module, ResourceId::Number(type), *nameId, std::nullopt, &owner);
    if (!entry)
        return nullptr;
    // Find has set owner to the module that holds the entry, which for a null module is the
    // resource module or the program, so the template is looked up in that module's index. The
    // pointer outlives the lock and stays good until the module is freed.
    auto found = (owner->*index).find(entry);
    return found == (owner->*index).end() ? nullptr : found->second.get();
}

} // namespace

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name)
{
    return FindTemplate(module, name, kTypeDialog, &Module::dialogs);
}

const MenuTemplate* FindMenuTemplate(HINSTANCE module, LPCSTR name)
{
    return FindTemplate(module, name, kTypeMenu, &Module::menus);
}

BOOL CString::LoadString(UINT id)
{
    // The string is assigned after the lookup has succeeded, so a missing id leaves its old text.
    std::optional<std::string> text = FindString(nullptr, id);
    if (!text)
        return FALSE;
    *this = CString(*text);
    return TRUE;
}
