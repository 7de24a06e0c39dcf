/* A Windows filter module for the discovery tests: two entries that do nothing but
   succeed. Its PIPL resources are in MingwFilter.rc. */
__declspec(dllexport) void PluginMain(short selector, void* record, long* data, short* result) {
    (void)selector; (void)record; (void)data;
    *result = 0;
}
__declspec(dllexport) void FormatMain(short selector, void* record, long* data, short* result) {
    (void)selector; (void)record; (void)data;
    *result = 0;
}
