// The warning the setup dialogs give when their Apply could not write the settings store: the new
// values act, but only until the program ends.
#pragma once

#include <QString>

namespace storeWarning {

QString message();
// Shows the message (an exclamation box) when the store was not written.
void showUnless(bool stored);

} // namespace storeWarning
