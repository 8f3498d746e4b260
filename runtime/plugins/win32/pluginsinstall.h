// The plug-in host joins start-up: at the plug-ins stage of RuntimeInit it
// reads the list handed to Win32InstallPlugins, installs each library into
// the runtime's private folder of the user (LocalAppData, then
// Morvane\Plugins\<content key>\<name>), loads it by its full path, calls its
// VEXAPluginMain with the entry-name resolver and, after the last one,
// builds the plug-in classes. A file already there is loaded only when its
// bytes are the embedded ones; otherwise it is replaced. A damaged list or a
// library that cannot be installed ends the process after the installation
// message.
#pragma once

namespace vx {

void InstallPlugins();

}  // namespace vx
