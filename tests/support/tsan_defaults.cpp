// ThreadSanitizer's defaults for the test programs of a QUARN_TSAN build.
//
// Qt is not instrumented. Its own threads (the pool that converts and scales
// large images for the window's thread) hand work over with futexes the
// checker cannot see, so without these it reports Qt's own tasks as racing.
// The link reader's thread is a std::thread started from our code, and stays
// fully checked.

extern "C" const char* __tsan_default_options() {
  return "ignore_noninstrumented_modules=1";
}

extern "C" const char* __tsan_default_suppressions() {
  return "race:QRunnable::create\n"
         "race:QThreadPoolPrivate::enqueueTask\n"
         "race:QWaitCondition::~QWaitCondition\n";
}
