// The engine's threads and where they run: the processors the run may use,
// a new thread's first processor, and the signal mask new threads start
// with. Each call is made here once; where the system refuses, a thread
// simply runs where the kernel puts it.
#pragma once

#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace mvz::system {

// The processors this process may run on; false (and none) when the
// system does not say.
bool AllowedProcessors(cpu_set_t& allowed);
// The processor the calling thread runs on now, -1 when unknown.
int ProcessorNow();
// Lets the calling thread run on `allowed` again.
void RunOn(const cpu_set_t& allowed);
// A thread made with `attributes` starts on processor `cpu`.
void StartOn(pthread_attr_t& attributes, int cpu);
// Starts `body(argument)` on a thread of its own; false when none can be made.
bool StartThread(pthread_t& thread, const pthread_attr_t& attributes, void* (*body)(void*), void* argument);
// Waits until `thread` has ended.
void JoinThread(pthread_t thread);

// While one lives, the calling thread takes no signal, and the threads it
// starts begin with every signal blocked (they inherit the mask); its end
// gives the caller its own mask back.
class SignalsHeldBack {
 public:
  SignalsHeldBack();
  ~SignalsHeldBack();
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace mvz::system
