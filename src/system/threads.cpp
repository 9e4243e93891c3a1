/*
 * Wraps the Linux processor affinity calls and the start and join of POSIX threads. Failures to
 * set an affinity are discarded, so threads then run wherever the system puts them, while a failed
 * start is reported as false. SignalsHeldBack keeps the calling thread's mask and puts it back
 * when destroyed.
 */
#include "mvz/system/threads.hpp"

namespace mvz::system {

bool AllowedProcessors(cpu_set_t& allowed) {
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return true;
  // A failed query leaves the caller an empty set.
  CPU_ZERO(&allowed);
  return false;
}

int ProcessorNow() { return sched_getcpu(); }

void RunOn(const cpu_set_t& allowed) { (void)sched_setaffinity(0, sizeof allowed, &allowed); }

void StartOn(pthread_attr_t& attributes, int cpu) {
  cpu_set_t first;
  CPU_ZERO(&first);
  CPU_SET(cpu, &first);
  (void)pthread_attr_setaffinity_np(&attributes, sizeof first, &first);
}

bool StartThread(pthread_t& thread, const pthread_attr_t& attributes, void* (*body)(void*), void* argument) {
  return pthread_create(&thread, &attributes, body, argument) == 0;
}

void JoinThread(pthread_t thread) { pthread_join(thread, nullptr); }

// A thread created by this one while the object lives inherits the full mask.
SignalsHeldBack::SignalsHeldBack() {
  sigset_t everything;
  sigfillset(&everything);
  pthread_sigmask(SIG_SETMASK, &everything, &previous_);
}

SignalsHeldBack::~SignalsHeldBack() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace mvz::system
