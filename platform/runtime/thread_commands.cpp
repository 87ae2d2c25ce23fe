/*
 * Starts threads through kernel32 and closes their handles; a started thread's handle either goes
 * to the caller's variable or is closed at once, so none is left open without an owner.
 */
#include "platform/runtime/thread_commands.h"

namespace runtime {

bool launch_thread(kernel32::LPTHREAD_START_ROUTINE routine, std::intptr_t parameter, kernel32::HANDLE* handle_variable)
{
    kernel32::HANDLE handle = kernel32::CreateThread(routine, parameter, nullptr);
    if (handle_variable)
        *handle_variable = handle;
    else if (handle)
        kernel32::CloseHandle(handle);
    return handle != nullptr;
}

bool close_thread_handle(kernel32::HANDLE handle)
{
    return kernel32::CloseHandle(handle);
}

}
