-- The operator's questions, one query each, over pillars.events (one server
-- or the Distributed table over shards: the same text). FINAL keeps one row
-- per event_id, so a batch the game had to send twice counts once.
--
-- Each query is preceded by a line "-- name: NAME" and a line
-- "-- title: TEXT"; scripts/analytics-report runs them in this order, in
-- TSV with a header line, and draws each as its "-- plot:" line says
-- ("lines" or "bars", then the columns to draw, all when none named; the
-- first column is the x axis).

-- name: daily
-- title: Players and sessions per day
-- plot: lines
SELECT
    toDate(event_time) AS day,
    uniqExact(user_id) AS players,
    uniqExact(user_id, session) AS sessions
FROM pillars.events FINAL
GROUP BY day
ORDER BY day;

-- name: retention
-- title: Day-1 and day-7 retention, by the day a player first played (per cent of that day's new players)
-- plot: lines day_1 day_7
SELECT
    first_day,
    round(100 * countIf(has(days, first_day + 1)) / count(), 1) AS day_1,
    round(100 * countIf(has(days, first_day + 7)) / count(), 1) AS day_7,
    count() AS new_players
FROM
(
    SELECT user_id, min(toDate(event_time)) AS first_day, groupUniqArray(toDate(event_time)) AS days
    FROM pillars.events FINAL
    GROUP BY user_id
)
GROUP BY first_day
ORDER BY first_day;

-- name: best_scores
-- title: Players by the best score they have reached
-- plot: bars
SELECT best, count() AS players
FROM
(
    SELECT user_id, max(reached) AS best
    FROM pillars.events FINAL
    WHERE event LIKE 'Player\\_Has\\_Reached\\_at\\_%'
    GROUP BY user_id
)
GROUP BY best
ORDER BY best;

-- name: run_ends
-- title: Runs ended, by the player's best score when the run ended (the event carries the best, not the run's own score)
-- plot: bars
SELECT reached AS best_then, count() AS runs
FROM pillars.events FINAL
WHERE event LIKE 'Player\\_Has\\_Reached\\_at\\_%'
GROUP BY best_then
ORDER BY best_then;

-- name: screens
-- title: Screens opened
-- plot: bars
SELECT event AS screen, count() AS opened
FROM pillars.events FINAL
WHERE event NOT LIKE 'Player\\_Has\\_Reached\\_at\\_%'
GROUP BY screen
ORDER BY opened DESC;

-- name: sessions_per_player
-- title: Players by the number of sessions they have played
-- plot: bars
SELECT sessions, count() AS players
FROM
(
    SELECT user_id, uniqExact(session) AS sessions
    FROM pillars.events FINAL
    GROUP BY user_id
)
GROUP BY sessions
ORDER BY sessions;

-- name: lost
-- title: Events the players' games dropped before they could be sent, per day
-- plot: bars
SELECT toDate(event_time) AS day, sum(lost) AS events_lost, uniqExact(user_id) AS players
FROM pillars.events FINAL
WHERE event = 'analytics_events_lost'
GROUP BY day
ORDER BY day;
