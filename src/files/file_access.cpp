/*
 * Turns each DOS path into a Location through locate() and forwards the request to it, keeping
 * nothing between calls, so every call locates its path afresh.
 */
#include "files/file_access.h"

#include "files/dos_path.h"

namespace files {

EntryKind entryKind(const DosPath& path)
{
    const std::optional<Location> at = locate(path);
    return at ? at->kind() : EntryKind::Missing;
}

std::unique_ptr<QIODevice> openForReading(const DosPath& path)
{
    const std::optional<Location> at = locate(path);
    return at ? at->open() : nullptr;
}

std::optional<QByteArray> readFile(const DosPath& path, qint64 limit, ReadFailure* failure)
{
    // Set before locating, because a path without a Location never reaches read(), and the
    // caller's variable would keep its old value.
    if (failure)
        *failure = ReadFailure::NotReadable;
    const std::optional<Location> at = locate(path);
    return at ? at->read(limit, failure) : std::nullopt;
}

// A path that cannot be located gives nullopt, not an empty list.
std::optional<std::vector<DirEntry>> listDirectory(const DosPath& path)
{
    const std::optional<Location> at = locate(path);
    return at ? at->list() : std::nullopt;
}

// With no Location there is nothing to fill in `control`, so Missing is set here; otherwise the
// Location receives `control`.
std::optional<HostPath> handOver(const DosPath& path, HandOverControl* control)
{
    const std::optional<Location> at = locate(path);
    if (!at && control)
        control->failure = HandOverControl::Failure::Missing;
    return at ? at->handOver(control) : std::nullopt;
}

std::optional<HostPath> handOverWithDirectory(const DosPath& path, HandOverControl* control)
{
    const std::optional<Location> at = locate(path);
    if (!at && control)
        control->failure = HandOverControl::Failure::Missing;
    return at ? at->handOverWithDirectory(control) : std::nullopt;
}

} // namespace files
