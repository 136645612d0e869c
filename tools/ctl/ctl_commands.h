// The tool's commands; each returns the process's exit status.
#pragma once

#include <string>
#include <vector>

class Session;

using Arguments = std::vector<std::string>;

int RunPorts(Session& session, const Arguments& args);
int RunCatalogue(Session& session, const Arguments& args);
int RunGet(Session& session, const Arguments& args);
int RunGet64(Session& session, const Arguments& args);
int RunSet(Session& session, const Arguments& args);
int RunMonitor(Session& session, const Arguments& args);
int RunShow(Session& session, const Arguments& args);
int RunStore(Session& session, const Arguments& args);
int RunUpgrade(Session& session, const Arguments& args);
