// The driver's command table: each command word and the function that runs it.
#include "driver.h"

#include <string.h>

void cmd_join(const std::vector<std::string> &words);
void cmd_leave(const std::vector<std::string> &words);
void cmd_counts(const std::vector<std::string> &words);
void cmd_wait_draws(const std::vector<std::string> &words);
void cmd_wait_current(const std::vector<std::string> &words);
void cmd_put(const std::vector<std::string> &words);
void cmd_read(const std::vector<std::string> &words);
void cmd_wait_owner(const std::vector<std::string> &words);
void cmd_latency(const std::vector<std::string> &words);
void cmd_find(const std::vector<std::string> &words);
void cmd_msgbox(const std::vector<std::string> &words);
void cmd_close(const std::vector<std::string> &words);
void cmd_wait_gone(const std::vector<std::string> &words);
void cmd_menu(const std::vector<std::string> &words);
void cmd_menu_gone(const std::vector<std::string> &words);
void cmd_tooltip(const std::vector<std::string> &words);
void cmd_counters(const std::vector<std::string> &words);
void cmd_repaint(const std::vector<std::string> &words);
void cmd_soak(const std::vector<std::string> &words);
void cmd_eager(const std::vector<std::string> &words);
void cmd_listen(const std::vector<std::string> &words);
void cmd_swallow(const std::vector<std::string> &words);
void cmd_head(const std::vector<std::string> &words);
void cmd_forge_follower(const std::vector<std::string> &words);
void cmd_ping(const std::vector<std::string> &words);
void cmd_die(const std::vector<std::string> &words);
void cmd_member(const std::vector<std::string> &words);
void cmd_knock(const std::vector<std::string> &words);
void cmd_wait_repairer(const std::vector<std::string> &words);
void cmd_hang(const std::vector<std::string> &words);
void cmd_start_two(const std::vector<std::string> &words);
void cmd_survivor_exit(const std::vector<std::string> &words);
void cmd_burst(const std::vector<std::string> &words);
void cmd_head_history(const std::vector<std::string> &words);
void cmd_head_history_round(const std::vector<std::string> &words);
void cmd_poll(const std::vector<std::string> &words);
void cmd_poll_counts(const std::vector<std::string> &words);
void cmd_tray_delete(const std::vector<std::string> &words);
void cmd_broadcast(const std::vector<std::string> &words);
void cmd_endsession(const std::vector<std::string> &words);
void cmd_close_then_broadcast(const std::vector<std::string> &words);
void cmd_fake_tray(const std::vector<std::string> &words);
void cmd_fake_tray_calls(const std::vector<std::string> &words);
void cmd_fake_tray_gone(const std::vector<std::string> &words);
void cmd_fight(const std::vector<std::string> &words);

struct Command {
    const char *name;
    void (*run)(const std::vector<std::string> &words);
};

static const Command commands[] = {
    {"join", cmd_join},
    {"leave", cmd_leave},
    {"counts", cmd_counts},
    {"wait-draws", cmd_wait_draws},
    {"wait-current", cmd_wait_current},
    {"put", cmd_put},
    {"read", cmd_read},
    {"wait-owner", cmd_wait_owner},

    {"latency", cmd_latency},
    {"find", cmd_find},
    {"msgbox", cmd_msgbox},
    {"close", cmd_close},
    {"wait-gone", cmd_wait_gone},
    {"menu", cmd_menu},
    {"menu-gone", cmd_menu_gone},
    {"tooltip", cmd_tooltip},
    {"counters", cmd_counters},
    {"repaint", cmd_repaint},
    {"soak", cmd_soak},
    {"eager", cmd_eager},
    {"listen", cmd_listen},
    {"swallow", cmd_swallow},
    {"head", cmd_head},
    {"forge-follower", cmd_forge_follower},
    {"ping", cmd_ping},
    {"die", cmd_die},
    {"member", cmd_member},
    {"knock", cmd_knock},
    {"wait-repairer", cmd_wait_repairer},
    {"hang", cmd_hang},
    {"start-two", cmd_start_two},
    {"survivor-exit", cmd_survivor_exit},
    {"burst", cmd_burst},
    {"head-history", cmd_head_history},
    {"head-history-round", cmd_head_history_round},
    {"poll", cmd_poll},
    {"poll-counts", cmd_poll_counts},
    {"tray-delete", cmd_tray_delete},
    {"broadcast", cmd_broadcast},
    {"endsession", cmd_endsession},
    {"close-then-broadcast", cmd_close_then_broadcast},
    {"fake-tray", cmd_fake_tray},
    {"fake-tray-calls", cmd_fake_tray_calls},
    {"fake-tray-gone", cmd_fake_tray_gone},
    {"fight", cmd_fight},
};

void run_command(const std::vector<std::string> &words) {
    for (const Command &command : commands) {
        if (words[0] == command.name) {
            command.run(words);
            return;
        }
    }
    reply(false, "unknown-command=" + words[0]);
}
