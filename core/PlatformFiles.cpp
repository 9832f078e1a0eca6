/*
 * Implements the platform file layer in two branches chosen at compile time. On Windows, each byte
 * path becomes a juce::File built from its UTF-8, and JUCE's own calls give the answers.
 * Elsewhere, POSIX calls work on the raw path bytes, so names that are not UTF-8 still reach the
 * system, and the juce::File overloads pass their paths on to the byte-path functions. In both
 * branches, the preset check and the read share one rule, takesRegularFile, so
 * isReadableRegularFileAt and readRegularFileAt accept the same files.
 */
#include "core/PlatformFiles.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <climits>
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace PlatformFiles
{
// A surrogate pair becomes one code point, which is then written in 1 to 4 bytes by range.
// Example: units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
bool utf8FromUtf16 (const char16_t* units, size_t count, std::string& bytes)
{
    bytes.clear();
    // Each unit yields at least one byte, so this is a lower bound and the string grows further
    // for non-ASCII text.
    bytes.reserve (count);
    for (size_t i = 0; i < count; ++i)
    {
        auto c = (juce::uint32) units[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // A high surrogate at the end, or one followed by anything but a low surrogate, fails;
            // bytes keeps whatever was already converted.
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + ((juce::uint32) units[++i] - 0xDC00);
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
        {
            // A low surrogate with no high one before it is a lone surrogate.
            return false;
        }

        if (c < 0x80)
            bytes += (char) c;
        else if (c < 0x800)
        {
            bytes += (char) (0xC0 | (c >> 6));
            bytes += (char) (0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            bytes += (char) (0xE0 | (c >> 12));
            bytes += (char) (0x80 | ((c >> 6) & 0x3F));
            bytes += (char) (0x80 | (c & 0x3F));
        }
        else
        {
            bytes += (char) (0xF0 | (c >> 18));
            bytes += (char) (0x80 | ((c >> 12) & 0x3F));
            bytes += (char) (0x80 | ((c >> 6) & 0x3F));
            bytes += (char) (0x80 | (c & 0x3F));
        }
    }
    return true;
}

#if JUCE_WINDOWS
std::filesystem::path filesystemPath (const juce::File& file)
{
    // The wide pointer carries UTF-16 straight to the path, with no ANSI code page in between.
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
}

bool nameBytes (const std::filesystem::path& name, std::string& bytes)
{
    const auto& native = name.native();
    // native() is wchar_t, 16 bits on Windows, so each unit copies into char16_t unchanged.
    const std::u16string units (native.begin(), native.end());
    return utf8FromUtf16 (units.data(), units.size(), bytes);
}
namespace
{
juce::File fileAt (const std::string& path) { return juce::File (juce::String::fromUTF8 (path.data(), (int) path.size())); }
} // namespace

// Windows keeps no pipes or devices among the files of a folder.
bool isRegularFile (const juce::File& file)
{
    return file.existsAsFile();
}

FileIdentity identify (const juce::File& file)
{
    // The int serial goes through uint32 first, so a negative serial is not sign-extended into the
    // 64-bit volume.
    return { (juce::uint64) (juce::uint32) file.getVolumeSerialNumber(), file.getFileIdentifier() };
}

bool isRegularFileAt (const std::string& path) { return fileAt (path).existsAsFile(); }

bool entryExistsAt (const std::string& path)
{
    const auto file = fileAt (path);
    // isSymbolicLink lets a link whose target is gone count as an entry, though exists() says no.
    return file.exists() || file.isSymbolicLink();
}

bool existsAt (const std::string& path) { return fileAt (path).exists(); }

namespace
{
// The one rule of what a read takes, for a file's kind and size however they were found.
bool takesRegularFile (bool isRegular, juce::int64 size, juce::int64 maxBytes) { return isRegular && size <= maxBytes; }
} // namespace

bool isReadableRegularFileAt (const std::string& path, juce::int64 maxBytes)
{
    const auto file = fileAt (path);
    return takesRegularFile (file.existsAsFile(), file.getSize(), maxBytes);
}

bool readRegularFileAt (const std::string& path, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    const auto file = fileAt (path);
    if (! file.existsAsFile())
        return false;
    juce::FileInputStream in (file);
    // The size is taken from the open stream rather than from the earlier path check.
    if (! in.openedOk() || ! takesRegularFile (true, in.getTotalLength(), maxBytes))
        return false;
    // Reading up to maxBytes + 1 exposes a file that grew after the check. Example: with maxBytes
    // 1000 and a file grown to 1500, 1001 bytes arrive and the next line returns false.
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    return (juce::int64) data.getSize() <= maxBytes;
}

Removal removeEntryAt (const std::string& path)
{
    const auto file = fileAt (path);
    if (! file.exists() && ! file.isSymbolicLink())
        return Removal::missing;
    // A real folder is left in place and reported as failed.
    if (file.isDirectory() && ! file.isSymbolicLink())
        return Removal::failed;
    return file.deleteFile() ? Removal::removed : Removal::failed;
}

std::string fileBehindLinksAt (const std::string& path)
{
    auto target = fileAt (path);
    // At most 40 hops, so a loop of links ends; a chain that still ends in a link, or in something
    // that is not a file, returns the original path.
    for (int hops = 0; hops < 40 && target.isSymbolicLink(); ++hops)
        target = target.getLinkedTarget();
    return ! target.isSymbolicLink() && target.existsAsFile() ? target.getFullPathName().toStdString() : path;
}

bool hasWriteAccessAt (const std::string& path)
{
    const auto file = fileAt (path);
    // With no file yet, writing means creating one, so the parent folder's access decides.
    return file.existsAsFile() ? file.hasWriteAccess() : file.getParentDirectory().hasWriteAccess();
}

bool ensureFolderAt (const std::string& path)
{
    const auto folder = fileAt (path);
    // isDirectory is asked again after creation, so something other than a folder at the path
    // still gives false.
    return folder.isDirectory() || (folder.createDirectory().wasOk() && folder.isDirectory());
}

bool moveFileOver (const juce::File& source, const std::string& target)
{
    return source.replaceFileIn (fileAt (target));
}

bool fileNameFits (const std::string& nameBytes)
{
    // Windows counts a name in UTF-16 units.
    const auto name = juce::String::fromUTF8 (nameBytes.data(), (int) nameBytes.size());
    // UTF-16 bytes over 2 counts units, and a character outside the BMP takes 2. Example: 128
    // emoji count as 256 and fail.
    return name.isNotEmpty() && juce::CharPointer_UTF16::getBytesRequiredFor (name.getCharPointer()) / 2 <= 255;
}

std::vector<FolderEntry> listFolderAt (const std::string& path)
{
    std::vector<FolderEntry> entries;
    // One level only, files and folders alike, every name matched.
    for (const auto& entry : juce::RangedDirectoryIterator (fileAt (path), false, "*", juce::File::findFilesAndDirectories))
    {
        const auto child = entry.getFile();
        entries.push_back ({ child.getFileName().toStdString(), child.isDirectory(), child.isSymbolicLink() });
    }
    return entries;
}

FileIdentity identifyAt (const std::string& path) { return identify (fileAt (path)); }
#else
std::filesystem::path filesystemPath (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

bool nameBytes (const std::filesystem::path& name, std::string& bytes)
{
    // POSIX names are already bytes and pass through untouched.
    bytes = name.native();
    return true;
}

bool isRegularFile (const juce::File& file)
{
    return isRegularFileAt (file.getFullPathName().toStdString());
}

FileIdentity identify (const juce::File& file)
{
    return identifyAt (file.getFullPathName().toStdString());
}

bool isRegularFileAt (const std::string& path)
{
    struct stat info {};
    // stat follows links, and S_ISREG turns away folders, pipes, sockets and devices.
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

bool entryExistsAt (const std::string& path)
{
    struct stat info {};
    // lstat looks at the entry itself, so a dangling link still succeeds.
    return ::lstat (path.c_str(), &info) == 0;
}

bool existsAt (const std::string& path)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0;
}

namespace
{
// The one rule of what a read takes, whether the file was looked at by its path or once open.
bool takesRegularFile (const struct stat& info, juce::int64 maxBytes)
{
    return S_ISREG (info.st_mode) && (juce::int64) info.st_size <= maxBytes;
}
} // namespace

bool isReadableRegularFileAt (const std::string& path, juce::int64 maxBytes)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0 && takesRegularFile (info, maxBytes);
}

bool readRegularFileAt (const std::string& path, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    // Opened without blocking (a pipe would wait for a writer) and checked once open, so what
    // is read is what was checked.
    const int descriptor = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;

    struct stat info {};
    // fstat checks the very file that will be read, so a path swapped after an earlier check
    // cannot pass a pipe or an oversized file through.
    bool ok = ::fstat (descriptor, &info) == 0 && takesRegularFile (info, maxBytes);
    if (ok)
    {
        // The file may grow after its size was read: the read itself is capped as well.
        data.setSize (0);
        char buffer[8192];
        for (;;)
        {
            const auto n = ::read (descriptor, buffer, sizeof (buffer));
            // A read cut short by a signal is simply retried.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            data.append (buffer, (size_t) n);
            // The cap is checked after each chunk. Example: with maxBytes 10000, a growing file
            // reaches 16384 after two 8192-byte reads and fails.
            if ((juce::int64) data.getSize() > maxBytes)
            {
                ok = false;
                break;
            }
        }
    }
    ::close (descriptor);
    return ok;
}

Removal removeEntryAt (const std::string& path)
{
    struct stat info {};
    if (::lstat (path.c_str(), &info) != 0)
        return errno == ENOENT ? Removal::missing : Removal::failed;
    // With lstat, only a real folder matches here, so a link to a folder is unlinked as a link.
    if (S_ISDIR (info.st_mode))
        return Removal::failed;
    if (::unlink (path.c_str()) == 0)
        return Removal::removed;
    // ENOENT after a successful lstat means the entry vanished in between, which counts as
    // missing.
    return errno == ENOENT ? Removal::missing : Removal::failed;
}

std::string fileBehindLinksAt (const std::string& path)
{
    struct stat info {};
    // Only a link whose chain ends at a regular file is resolved; realpath then resolves every
    // link in the path, folders included.
    if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode) || ! isRegularFileAt (path))
        return path;
    char resolved[PATH_MAX] = {};
    return ::realpath (path.c_str(), resolved) != nullptr ? std::string (resolved) : path;
}

bool hasWriteAccessAt (const std::string& path)
{
    if (isRegularFileAt (path))
        return ::access (path.c_str(), W_OK) == 0;
    const auto slash = path.rfind ('/');
    // Examples: "name" gives ".", "/name" gives "/", and "a/b/c" gives "a/b".
    const auto folder = slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/") : path.substr (0, slash);
    return ::access (folder.c_str(), W_OK) == 0;
}

bool ensureFolderAt (const std::string& path)
{
    struct stat info {};
    // An existing path answers at once: true for a folder, false for anything else there.
    if (::stat (path.c_str(), &info) == 0)
        return S_ISDIR (info.st_mode);
    const auto slash = path.rfind ('/');
    // Parents are made first by recursion: "a/b/c" ensures "a/b", which ensures "a".
    if (slash != std::string::npos && slash > 0 && ! ensureFolderAt (path.substr (0, slash)))
        return false;
    // EEXIST is accepted because the folder may appear between the stat and mkdir; the final stat
    // confirms it is a folder.
    return (::mkdir (path.c_str(), 0755) == 0 || errno == EEXIST) && ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool moveFileOver (const juce::File& source, const std::string& target)
{
    // rename replaces the target in one step, but only within one file system.
    return ::rename (source.getFullPathName().toRawUTF8(), target.c_str()) == 0;
}

bool fileNameFits (const std::string& nameBytes)
{
    // NAME_MAX counts bytes here, so a multi-byte UTF-8 name fits fewer characters.
    return ! nameBytes.empty() && nameBytes.size() <= NAME_MAX;
}

std::vector<FolderEntry> listFolderAt (const std::string& path)
{
    std::vector<FolderEntry> entries;
    DIR* folder = ::opendir (path.c_str());
    if (folder == nullptr)
        return entries;
    while (const auto* entry = ::readdir (folder))
    {
        const std::string name (entry->d_name);
        if (name == "." || name == "..")
            continue;
        const auto child = path + "/" + name;
        struct stat linkInfo {}, info {};
        // An entry that vanished after readdir is skipped.
        if (::lstat (child.c_str(), &linkInfo) != 0)
            continue;
        const bool isLink = S_ISLNK (linkInfo.st_mode);
        // A link's isFolder comes from its target through stat; a dangling link counts as not a
        // folder.
        const bool isFolder = isLink ? ::stat (child.c_str(), &info) == 0 && S_ISDIR (info.st_mode) : S_ISDIR (linkInfo.st_mode);
        entries.push_back ({ name, isFolder, isLink });
    }
    ::closedir (folder);
    return entries;
}

FileIdentity identifyAt (const std::string& path)
{
    struct stat info {};
    // Failure gives the unknown identity (0, 0); stat follows links, so a link and its target
    // share one identity.
    if (::stat (path.c_str(), &info) != 0)
        return {};
    return { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
}
#endif
} // namespace PlatformFiles
