// Runs part of a test in a child process, optionally as the unprivileged user "nobody", for what
// the parent must not undergo itself: permissions that root ignores, resource limits.
#pragma once

#include <functional>
#include <string>

// Runs body in a forked child and returns what it returned. With asNobody, a root parent's child
// first drops to uid and gid 65534; a non-root parent's child stays who it is.
std::string RunInChild(const std::function<std::string()>& body, bool asNobody);

// What the shell command writes on its standard output, read to its end.
std::string CommandOutput(const std::string& command);
