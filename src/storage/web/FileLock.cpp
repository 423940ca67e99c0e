// flock() and getpid() for the node programs, which the web build links
// with -Wl,--wrap=flock,--wrap=getpid (web/CMakeLists.txt). Emscripten's own
// flock pretends every lock is granted, so two node games, or a node game
// and a native one, would save into one store together; its getpid is a
// constant, so the holder a refused game names would be made up.
//
// Under node the files are the real ones (NODERAWFS) and each open file has
// a real descriptor in node. Node cannot flock, but util-linux's flock(1)
// can, on a descriptor it inherits: the lock belongs to the open file
// description, which the game's descriptor shares, so it stays held after
// flock(1) has exited and goes when the game closes the file or ends, as a
// native lock does. In a page there is no node and nothing outside the tab
// to lock out (the page's tabs take turns by a lock of their own, web/pre.js),
// so flock keeps emscripten's answer there.
#include <cerrno>

#include <emscripten.h>
#include <sys/file.h>
#include <unistd.h>

// The script below names its arguments as emscripten does, $0 and $1.
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

extern "C" {

// The real getpid, for the page.
pid_t __real_getpid(void);

int __wrap_flock(int fd, int operation) {
    // 0: done; 1: held by another; 2: not a node file or no flock(1) to ask;
    // 3: any other failure. Files live on the main thread, as node does.
    int answer = MAIN_THREAD_EM_ASM_INT(
        {
            if (typeof process != 'object' || typeof require != 'function') {
                return 2;
            }
            var stream = FS.getStream($0);
            if (!stream || typeof stream.nfd != 'number') {
                return 2;
            }
            var op = $1;
            var args = [];
            if (op & 8) {  // LOCK_UN
                args.push('-u');
            } else {
                args.push((op & 1) ? '-s' : '-x');  // LOCK_SH : LOCK_EX
            }
            if (op & 4) {  // LOCK_NB
                args.push('-n');
            }
            args.push('-E', '75', '3');
            var result = require('child_process').spawnSync('flock', args, {
                stdio : [ 'ignore', 'ignore', 'ignore', stream.nfd ]
            });
            if (result.error) {
                return 2;
            }
            return result.status == 0 ? 0 : (result.status == 75 ? 1 : 3);
        },
        fd, operation);
    switch (answer) {
        case 0:
            return 0;
        case 1:
            errno = EWOULDBLOCK;
            return -1;
        case 2:
            if (EM_ASM_INT({ return typeof process == 'object' ? 1 : 0; }) != 0) {
                // Under node, a lock that cannot be taken is no lock at all.
                errno = ENOLCK;
                return -1;
            }
            return 0;
        default:
            errno = ENOLCK;
            return -1;
    }
}

pid_t __wrap_getpid(void) {
    int pid = EM_ASM_INT({ return (typeof process == 'object' && process.pid) ? process.pid : 0; });
    return pid > 0 ? static_cast<pid_t>(pid) : __real_getpid();
}
}
