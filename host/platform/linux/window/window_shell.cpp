/*
 * Runs the application's single GTK window holding a web view, plus helpers that run work on a
 * thread with a chosen stack size and wait for SIGINT or SIGTERM. run_window blocks in gtk_main
 * until the window is destroyed or one of those signals arrives. Because new threads inherit the
 * signal mask and sigwait only receives blocked signals, hold_stop_requests belongs before other
 * threads start.
 */
#include "host/platform/window_shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <signal.h>
#include <webkit2/webkit2.h>

namespace velmora::host::platform {
namespace {

// Thread entry for pthread_create. arg is the function passed to run_with_stack, which stays alive
// because that call joins the thread before returning.
void* run_work(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

gboolean quit_on_signal(gpointer) {
  gtk_main_quit();
  // G_SOURCE_REMOVE drops the handler after its first signal.
  return G_SOURCE_REMOVE;
}

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool created =
      pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
      pthread_create(&thread, &attr, run_work, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return false;
  pthread_join(thread, nullptr);
  return true;
}

bool run_window(const WindowOptions& options, std::string& error) {
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "Unable to open a window: no display is available.";
    return false;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, "main");
  gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  GdkGeometry minimum{};
  minimum.min_width = options.min_width;
  minimum.min_height = options.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), options.url.c_str());

  // g_unix_signal_add delivers these signals inside the main loop, so gtk_main_quit runs as an
  // ordinary callback, not in a signal handler.
  g_unix_signal_add(SIGINT, quit_on_signal, nullptr);
  g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);

  if (options.full_screen) gtk_window_fullscreen(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();
  return true;
}

void hold_stop_requests() {
  const sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int wait_for_stop_request() {
  const sigset_t set = stop_signals();
  int signal_number = 0;
  // Retried until it succeeds; sigwait returns an error number and does not set errno.
  while (sigwait(&set, &signal_number) != 0) {
  }
  return signal_number;
}

}  // namespace velmora::host::platform
