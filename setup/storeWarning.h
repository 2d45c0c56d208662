// The warning the setup dialogs give when their Apply could not write the settings store: the new
// values act, but only until the program ends. It is the program's one message about settings that
// cannot be written, given once a session.
#pragma once

namespace storeWarning {

// Shows the message when the store was not written and it has not been shown in this session.
void showUnless(bool stored);

} // namespace storeWarning
