// The tool's commands; each returns the process's exit status.
#pragma once

#include <string>
#include <vector>

#include "tools/ctl/ctl_args.h"

class Session;

int RunPorts(Session& session, const Invocation& invocation);
int RunCatalogue(Session& session, const Invocation& invocation);
int RunGet(Session& session, const Invocation& invocation);
int RunGet64(Session& session, const Invocation& invocation);
int RunSet(Session& session, const Invocation& invocation);
int RunMonitor(Session& session, const Invocation& invocation);
int RunShow(Session& session, const Invocation& invocation);
int RunStore(Session& session, const Invocation& invocation);
int RunUpgrade(Session& session, const Invocation& invocation);
int RunConfig(Session& session, const Invocation& invocation);
