# Fails when a library of the program other than the platform library calls
# the system itself: every system call is made in src/system, where its
# retry, its message and the tests' failure seam are.
#
#   cmake -DNM=<nm> -DLIBRARIES=<a.a;b.a;...> -P system_calls_check.cmake
#
# What each archive leaves undefined is read with nm; a name of the C
# library's system-call wrappers among them (with its 64-bit and fortified
# forms) is a finding. The engine's threads' waits on one another
# (std::atomic::wait, std::mutex) are the C++ library's own and not listed.
cmake_minimum_required(VERSION 3.25)
set(calls
  open openat creat close read pread readv write pwrite writev lseek
  fstat stat lstat fstatat statx fstatfs statfs fcntl ioctl dup dup2 dup3 pipe pipe2
  fsync fdatasync sync_file_range ftruncate truncate fallocate posix_fallocate posix_fadvise
  unlink unlinkat rename renameat renameat2 link linkat symlink symlinkat mkdir mkdirat
  readlink readlinkat fchmod fchmodat chmod fchown fchownat chown access faccessat
  getdents getdents64 opendir fdopendir readdir closedir
  mmap munmap mremap madvise mprotect
  poll ppoll select pselect epoll_wait
  sigaction signal sigprocmask pthread_sigmask sigsuspend sigtimedwait kill raise
  tcgetattr tcsetattr isatty ttyname
  getpid getuid geteuid getgid getegid getgroups umask getrlimit setrlimit prctl
  gethostname uname getrandom getcwd chdir fchdir
  sched_getaffinity sched_setaffinity sched_getcpu pthread_create pthread_join
  pthread_attr_setaffinity_np pthread_setaffinity_np
  nanosleep clock_nanosleep usleep sleep
  fopen fdopen fclose fread fwrite fflush fprintf printf puts fputs
  flock lockf _exit _Exit atexit fork execve waitpid)
set(findings "")
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -u --format=just-symbols ${library}
                  OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${library}")
  endif()
  string(REPLACE "\n" ";" undefined "${undefined}")
  list(REMOVE_DUPLICATES undefined)
  foreach(symbol IN LISTS undefined)
    # open64, __open_2, __read_chk, fcntl64, __fprintf_chk: the same calls.
    string(REGEX REPLACE "^__(.*)_(chk|2)$" "\\1" plain "${symbol}")
    string(REGEX REPLACE "64$" "" plain "${plain}")
    string(REGEX REPLACE "@.*$" "" plain "${plain}")
    if(plain IN_LIST calls)
      get_filename_component(name ${library} NAME)
      string(APPEND findings "  ${name}: ${symbol}\n")
    endif()
  endforeach()
endforeach()
if(findings)
  message(FATAL_ERROR "system calls made outside the platform library:\n${findings}")
endif()
list(LENGTH LIBRARIES count)
message(STATUS "${count} libraries call the system only through the platform library")
