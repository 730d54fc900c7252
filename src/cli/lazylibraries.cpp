// The archive and text-detection libraries of mossbarrow-cli, loaded when first called.
//
// libzip brings the C library's cryptography with it, libarchive a dozen compression and
// XML libraries: linked as usual, the dynamic loader maps and relocates all of them at
// every start, which cost more than everything else `--help` or a warm `list` does.
// This file defines each function the program calls under its own name; the first call
// loads the library (by the name its package gives it, found when the build was
// configured) and every call goes on to the library's own function. The command line is
// linked "as needed", so the libraries are no longer named in it. A library that cannot
// be loaded ends the program as the dynamic loader would have at its start.
#include <archive.h>
#include <archive_entry.h>
#include <uchardet/uchardet.h>
#include <zip.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// RTLD_NOW resolves all of the library's symbols at once, so an unresolved one fails here and not
// in the middle of a call; RTLD_LOCAL keeps its symbols from serving libraries opened later.
void *load(const char *soname)
{
    void *handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "mossbarrow-cli: error while loading shared libraries: %s\n", ::dlerror());
        // _Exit ends the process at once, without atexit handlers or static destructors, with
        // status 127.
        std::_Exit(127);
    }
    return handle;
}

void *libzip()
{
    // A function-local static is initialised once, on the first call and safely across threads, so
    // the library is opened at its first use and never again.
    static void *const handle = load(MB_LIBZIP_SONAME);
    return handle;
}

void *libarchive()
{
    // Opened only when a libarchive function is first called; a run that calls none of them never
    // maps it.
    static void *const handle = load(MB_LIBARCHIVE_SONAME);
    return handle;
}

void *libuchardet()
{
    // The same for uchardet: opened by the first of its functions called.
    static void *const handle = load(MB_LIBUCHARDET_SONAME);
    return handle;
}

void *symbol(void *library, const char *name)
{
    // With a handle from dlopen, dlsym searches that library and the ones it brought in, not the
    // executable, so it finds the library's function and not the function of the same name defined
    // below.
    void *const f = ::dlsym(library, name);
    if (!f) {
        // dlerror describes the failed lookup; a symbol that resolves to null is treated as
        // missing.
        std::fprintf(stderr, "mossbarrow-cli: symbol lookup error: %s\n", ::dlerror());
        std::_Exit(127);
    }
    return f;
}

} // namespace

// The library's own function of the same name, looked up once.
#define MB_CALL(library, name)                                                                                         \
    ([] {                                                                                                              \
        static const auto f = reinterpret_cast<decltype(&::name)>(symbol(library(), #name));                           \
        return f;                                                                                                      \
    }())

extern "C" {

// ---- libzip ----

int zip_close(zip_t *z)
{
    // Each use of MB_CALL makes its own lambda, so every function here has its own static pointer,
    // looked up on its first call; the pointer's type comes from the header's declaration of this
    // very name, so arguments and result pass on unchanged.
    return MB_CALL(libzip, zip_close)(z);
}
int zip_compression_method_supported(zip_int32_t method, int compress)
{
    return MB_CALL(libzip, zip_compression_method_supported)(method, compress);
}
void zip_discard(zip_t *z)
{
    // A void function only makes the call; there is no result to pass on.
    MB_CALL(libzip, zip_discard)(z);
}
void zip_error_fini(zip_error_t *e)
{
    MB_CALL(libzip, zip_error_fini)(e);
}
void zip_error_init(zip_error_t *e)
{
    MB_CALL(libzip, zip_error_init)(e);
}
void zip_error_init_with_code(zip_error_t *e, int code)
{
    MB_CALL(libzip, zip_error_init_with_code)(e, code);
}
void zip_error_set(zip_error_t *e, int zipError, int systemError)
{
    MB_CALL(libzip, zip_error_set)(e, zipError, systemError);
}
const char *zip_error_strerror(zip_error_t *e)
{
    // The pointer returned is the library's own, passed through as it is.
    return MB_CALL(libzip, zip_error_strerror)(e);
}
zip_int64_t zip_error_to_data(const zip_error_t *e, void *data, zip_uint64_t length)
{
    return MB_CALL(libzip, zip_error_to_data)(e, data, length);
}
int zip_fclose(zip_file_t *f)
{
    return MB_CALL(libzip, zip_fclose)(f);
}
zip_int64_t zip_file_add(zip_t *z, const char *name, zip_source_t *source, zip_flags_t flags)
{
    return MB_CALL(libzip, zip_file_add)(z, name, source, flags);
}
zip_error_t *zip_file_get_error(zip_file_t *f)
{
    return MB_CALL(libzip, zip_file_get_error)(f);
}
int zip_file_get_external_attributes(zip_t *z, zip_uint64_t index, zip_flags_t flags, zip_uint8_t *system,
                                     zip_uint32_t *attributes)
{
    return MB_CALL(libzip, zip_file_get_external_attributes)(z, index, flags, system, attributes);
}
int zip_file_rename(zip_t *z, zip_uint64_t index, const char *name, zip_flags_t flags)
{
    return MB_CALL(libzip, zip_file_rename)(z, index, name, flags);
}
int zip_file_replace(zip_t *z, zip_uint64_t index, zip_source_t *source, zip_flags_t flags)
{
    return MB_CALL(libzip, zip_file_replace)(z, index, source, flags);
}
int zip_file_set_dostime(zip_t *z, zip_uint64_t index, zip_uint16_t time, zip_uint16_t date, zip_flags_t flags)
{
    return MB_CALL(libzip, zip_file_set_dostime)(z, index, time, date, flags);
}
zip_file_t *zip_fopen_index(zip_t *z, zip_uint64_t index, zip_flags_t flags)
{
    return MB_CALL(libzip, zip_fopen_index)(z, index, flags);
}
zip_int64_t zip_fread(zip_file_t *f, void *buffer, zip_uint64_t length)
{
    return MB_CALL(libzip, zip_fread)(f, buffer, length);
}
zip_error_t *zip_get_error(zip_t *z)
{
    return MB_CALL(libzip, zip_get_error)(z);
}
const char *zip_get_name(zip_t *z, zip_uint64_t index, zip_flags_t flags)
{
    return MB_CALL(libzip, zip_get_name)(z, index, flags);
}
zip_int64_t zip_get_num_entries(zip_t *z, zip_flags_t flags)
{
    return MB_CALL(libzip, zip_get_num_entries)(z, flags);
}
zip_t *zip_open(const char *path, int flags, int *error)
{
    // Whichever libzip function here runs first opens libzip; later ones only look up their own
    // symbol.
    return MB_CALL(libzip, zip_open)(path, flags, error);
}
zip_t *zip_open_from_source(zip_source_t *source, int flags, zip_error_t *error)
{
    return MB_CALL(libzip, zip_open_from_source)(source, flags, error);
}
int zip_set_file_compression(zip_t *z, zip_uint64_t index, zip_int32_t method, zip_uint32_t level)
{
    return MB_CALL(libzip, zip_set_file_compression)(z, index, method, level);
}
void zip_source_free(zip_source_t *source)
{
    MB_CALL(libzip, zip_source_free)(source);
}
zip_source_t *zip_source_function(zip_t *z, zip_source_callback callback, void *userData)
{
    return MB_CALL(libzip, zip_source_function)(z, callback, userData);
}
zip_source_t *zip_source_function_create(zip_source_callback callback, void *userData, zip_error_t *error)
{
    return MB_CALL(libzip, zip_source_function_create)(callback, userData, error);
}
zip_int64_t zip_source_seek_compute_offset(zip_uint64_t offset, zip_uint64_t length, void *data,
                                           zip_uint64_t dataLength, zip_error_t *error)
{
    return MB_CALL(libzip, zip_source_seek_compute_offset)(offset, length, data, dataLength, error);
}
int zip_stat_index(zip_t *z, zip_uint64_t index, zip_flags_t flags, zip_stat_t *st)
{
    return MB_CALL(libzip, zip_stat_index)(z, index, flags, st);
}
void zip_stat_init(zip_stat_t *st)
{
    MB_CALL(libzip, zip_stat_init)(st);
}
const char *zip_strerror(zip_t *z)
{
    return MB_CALL(libzip, zip_strerror)(z);
}
// A list of arguments cannot be handed on: the bitmap is made here, as libzip makes it
// (the commands up to the first negative one).
zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t first, ...)
{
    // ZIP_SOURCE_MAKE_COMMAND_BITMASK shifts 1 left by the command number, so commands 0, 1 and 2
    // followed by -1 give 1 | 2 | 4 = 7.
    zip_int64_t bitmap = ZIP_SOURCE_MAKE_COMMAND_BITMASK(first);
    va_list commands;
    va_start(commands, first);
    // Commands are read as int, the type an enum argument travels as through "...", and the loop
    // stops at the first negative one; a list without one would be read past its end.
    for (int command = va_arg(commands, int); command >= 0; command = va_arg(commands, int))
        bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
    va_end(commands);
    // The bitmap is built here alone; libzip is neither opened nor called by this function.
    return bitmap;
}

// ---- libarchive ----

__LA_MODE_T archive_entry_filetype(struct archive_entry *e)
{
    // The first libarchive function called here opens libarchive through libarchive(), as the
    // libzip ones do.
    return MB_CALL(libarchive, archive_entry_filetype)(e);
}
const char *archive_entry_hardlink(struct archive_entry *e)
{
    return MB_CALL(libarchive, archive_entry_hardlink)(e);
}
int archive_entry_is_encrypted(struct archive_entry *e)
{
    return MB_CALL(libarchive, archive_entry_is_encrypted)(e);
}
time_t archive_entry_mtime(struct archive_entry *e)
{
    return MB_CALL(libarchive, archive_entry_mtime)(e);
}
int archive_entry_mtime_is_set(struct archive_entry *e)
{
    return MB_CALL(libarchive, archive_entry_mtime_is_set)(e);
}
const char *archive_entry_pathname(struct archive_entry *e)
{
    return MB_CALL(libarchive, archive_entry_pathname)(e);
}
const char *archive_entry_pathname_utf8(struct archive_entry *e)
{
    return MB_CALL(libarchive, archive_entry_pathname_utf8)(e);
}
la_int64_t archive_entry_size(struct archive_entry *e)
{
    return MB_CALL(libarchive, archive_entry_size)(e);
}
int archive_entry_size_is_set(struct archive_entry *e)
{
    return MB_CALL(libarchive, archive_entry_size_is_set)(e);
}
const char *archive_entry_symlink(struct archive_entry *e)
{
    return MB_CALL(libarchive, archive_entry_symlink)(e);
}
const char *archive_error_string(struct archive *a)
{
    return MB_CALL(libarchive, archive_error_string)(a);
}
la_ssize_t archive_read_data(struct archive *a, void *buffer, size_t length)
{
    return MB_CALL(libarchive, archive_read_data)(a, buffer, length);
}
int archive_read_free(struct archive *a)
{
    return MB_CALL(libarchive, archive_read_free)(a);
}
int archive_read_has_encrypted_entries(struct archive *a)
{
    return MB_CALL(libarchive, archive_read_has_encrypted_entries)(a);
}
struct archive *archive_read_new(void)
{
    // The looked-up function is called with an empty argument list, as the function here was.
    return MB_CALL(libarchive, archive_read_new)();
}
int archive_read_next_header(struct archive *a, struct archive_entry **entry)
{
    return MB_CALL(libarchive, archive_read_next_header)(a, entry);
}
int archive_read_open_filename(struct archive *a, const char *fileName, size_t blockSize)
{
    return MB_CALL(libarchive, archive_read_open_filename)(a, fileName, blockSize);
}
int archive_read_support_format_7zip(struct archive *a)
{
    // Each format's support function is a separate symbol with its own lookup, so 7z, RAR and RAR5
    // are resolved one by one on first use.
    return MB_CALL(libarchive, archive_read_support_format_7zip)(a);
}
int archive_read_support_format_rar(struct archive *a)
{
    return MB_CALL(libarchive, archive_read_support_format_rar)(a);
}
int archive_read_support_format_rar5(struct archive *a)
{
    return MB_CALL(libarchive, archive_read_support_format_rar5)(a);
}

// ---- uchardet ----

void uchardet_data_end(uchardet_t ud)
{
    // The uchardet functions follow the same scheme: the first one called opens the library.
    MB_CALL(libuchardet, uchardet_data_end)(ud);
}
void uchardet_delete(uchardet_t ud)
{
    MB_CALL(libuchardet, uchardet_delete)(ud);
}
const char *uchardet_get_charset(uchardet_t ud)
{
    return MB_CALL(libuchardet, uchardet_get_charset)(ud);
}
int uchardet_handle_data(uchardet_t ud, const char *data, size_t length)
{
    return MB_CALL(libuchardet, uchardet_handle_data)(ud, data, length);
}
uchardet_t uchardet_new(void)
{
    // uchardet_new is where the handle comes from that the other uchardet functions here take as
    // ud and pass on unchanged.
    return MB_CALL(libuchardet, uchardet_new)();
}

} // extern "C"
