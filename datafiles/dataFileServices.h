// What the data-file readers need of the rest of the program, installed once at start: the first
// page of a continuous record through the library's page reader, and the library's status
// messages. The main window's load calls installDataFileServices before anything is opened.
#pragma once

namespace modFile {

// Installs the page reader and the status messages into modFile's services; services that were
// installed already by their owners (the recompute step's AccountStepDesc) are kept.
void installDataFileServices();

} // namespace modFile
