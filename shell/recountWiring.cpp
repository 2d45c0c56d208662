#include "shell/recountWiring.h"

#include "datafiles/modFile.h"
#include "shell/modRecount.h"
#include "views/spectral/frmViewTraectoria.h"
#include "views/spectral/orbitHost.h"

namespace modRecount {

namespace {

// Registers a view's step: the view's method on its one instance, when it exists.
template <typename View>
void viewCall(Step step, void (View::*method)())
{
    setWindowCall(step, [method] {
        if (View *v = View::instance())
            (v->*method)();
    });
}

} // namespace

void connectRecountToWindows()
{
    viewCall(Step::TraectoriaBuild, &frmViewTraectoria::BuildTraectoria);
    orbit::OrbitViewHost &orbitHost = orbit::orbitViewHost();
    orbitHost.AccountOrbitSpectra = AccountOrbitSpectra;
    orbitHost.RecountChannelParameters = RecountChannelParameters;

    modFile::Services files = modFile::setServices({});
    files.accountStepDesc = [](int32_t n) { AccountStepDesc(n); };
    modFile::setServices(files);
}

} // namespace modRecount
