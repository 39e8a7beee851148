/*
 * Gives every source the same two-step hand-over and the same listing order.
 */
#include "files/cd_source.h"

#include <algorithm>

namespace files {

std::optional<HostPath> CdSource::handOverWithDirectory(const QStringList& names,
                                                        HandOverControl* control) const
{
    if (!names.isEmpty() && !handOver(names.mid(0, names.size() - 1), control))
        return std::nullopt;
    return handOver(names, control);
}

void CdSource::sortByNameCaseless(std::vector<DirEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        // Names that differ only in case fall back to an exact comparison, so their order does not
        // vary between listings.
        return c != 0 ? c < 0 : a.name < b.name;
    });
}

} // namespace files
