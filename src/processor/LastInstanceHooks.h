#pragma once

// Clean-up functions that run when the last live processor of the process goes
// away (under the live-processor registry lock). Libraries that keep
// process-wide objects alive for the processors (the editor's shared fonts)
// register here, so the processor needs no headers of theirs.
namespace LastInstanceHooks
{
using Hook = void (*)();

/** Registers a hook once; registering the same function again does nothing.
    Lock-free, callable from any thread. Returns false when the table is full. */
bool add (Hook hook) noexcept;

/** Runs every registered hook in registration order. */
void runAll();
} // namespace LastInstanceHooks
