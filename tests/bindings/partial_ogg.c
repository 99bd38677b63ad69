/* Stand-in for a libogg build that lacks most of its functions. */
int ogg_stream_init(void* stream, int serial) {
    (void)stream;
    (void)serial;
    return 0;
}

int ogg_page_version(const void* page) {
    (void)page;
    return 0;
}
