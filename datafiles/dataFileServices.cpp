/*
 * Completes modFile's services with the page reader and, where none is set yet, the library's
 * error messages.
 */
#include "datafiles/dataFileServices.h"

#include "core/modError.h"
#include "core/modValue.h"
#include "datafiles/modFile.h"
#include "datafiles/paging.h"

#include <utility>

namespace modFile {

void installDataFileServices()
{
    Services s = setServices({});
    // BlockNumber is read at each call, not at installation.
    s.readSolidFirstPage = [] { return paging::ReadSolidPage(modValue.BlockNumber); };
    if (!s.showLibraryError)
        s.showLibraryError = modError::ShowLibraryError;
    setServices(std::move(s));
}

} // namespace modFile
