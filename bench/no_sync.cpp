// Preloaded into a run (LD_PRELOAD) to take the waiting for the disk out of it: fsync and
// fdatasync return at once without syncing. The difference to the real run is what the
// syncs cost; what remains is the program's own work and its writes into the page cache.
extern "C" int fsync(int) {
    return 0;
}
extern "C" int fdatasync(int) {
    return 0;
}
